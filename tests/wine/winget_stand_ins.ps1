# Dot-sourced before validate_winget_manifests.ps1 runs under Wine, which has no winget: a
# stand-in winget of the version given, and the update the script asks for, which changes
# nothing here, so that an old winget stays old.
#   . winget_stand_ins.ps1 -Version <winget's version, as "1.6.10121">
param([Parameter(Mandatory)] [string] $Version)
Set-StrictMode -Version Latest
$wingetVersion = [version] $Version

# What winget does with the script's two commands. A winget older than the manifests'
# ManifestVersion refuses their header, as winget 1.6 refuses 1.10's; a current one refuses
# manifests whose files disagree on PackageIdentifier or PackageVersion, as winget does.
function winget {
  $global:LASTEXITCODE = 0
  if ($args[0] -eq '--version') {
    return "v$wingetVersion"
  }
  if ($args[0] -ne 'validate' -or $args[1] -ne '--manifest') {
    throw "the winget stand-in knows only --version and validate --manifest, not: $args"
  }
  $files = @(Get-ChildItem -LiteralPath $args[2] -Filter '*.yaml')
  $declaration = Select-String -LiteralPath $files[0].FullName -Pattern '^ManifestVersion:\s*(\S+)'
  $declared = [version] $declaration.Matches[0].Groups[1].Value
  if ([version] "$($wingetVersion.Major).$($wingetVersion.Minor)" -lt $declared) {
    Write-Output "Unsupported ManifestVersion: $declared"
    Write-Output ('0x8a150007 : Cannot process manifest. The manifest version is higher than ' +
      'supported. Please update the client.')
    $global:LASTEXITCODE = -1978335225
    return
  }
  foreach ($field in 'PackageIdentifier', 'PackageVersion') {
    $values = @($files | ForEach-Object {
      (Select-String -LiteralPath $_.FullName -Pattern "^${field}:\s*(.*)$").Matches[0].Groups[1].Value
    } | Sort-Object -Unique)
    if ($values.Count -ne 1) {
      Write-Output 'Manifest validation failed.'
      Write-Output "Manifest Error: Field: $field Value: $($values -join ', ') Inconsistent value in the manifest."
      $global:LASTEXITCODE = -1978335191
      return
    }
  }
  Write-Output 'Manifest validation succeeded.'
}

function Install-Module {
  [Diagnostics.CodeAnalysis.SuppressMessageAttribute('PSAvoidOverwritingBuiltInCmdlets', '',
    Justification = 'A stand-in for the gallery, which tests here cannot reach')]
  param()
  Write-Output "Stand-in Install-Module: $args"
}
function Import-Module {
  [Diagnostics.CodeAnalysis.SuppressMessageAttribute('PSAvoidOverwritingBuiltInCmdlets', '',
    Justification = 'A stand-in for the module that Install-Module stands in for')]
  param()
  Write-Output "Stand-in Import-Module: $args"
}
function Repair-WinGetPackageManager {
  Write-Output "Stand-in Repair-WinGetPackageManager: $args"
}
