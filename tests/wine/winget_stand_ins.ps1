# Dot-sourced before validate_winget_manifests.ps1 runs under Wine, which has no winget: a
# stand-in winget of the version given, and a stand-in of the module whose
# Repair-WinGetPackageManager the script's update runs, in a PowerShell of its own, from the
# module path. The update changes nothing here, so that an old winget stays old; it says whether
# it was given GH_TOKEN (never the token), and with -Update NeverReturns it never ends.
#   . winget_stand_ins.ps1 -Version <winget's version, as "1.6.10121", or FailsToStart>
#                          -ModuleVersion <the script's Microsoft.WinGet.Client version>
#                          -Work <folder for the stand-in module> [-Update Returns|NeverReturns]
param(
  [Parameter(Mandatory)] [string] $Version,
  [Parameter(Mandatory)] [string] $ModuleVersion,
  [Parameter(Mandatory)] [string] $Work,
  [ValidateSet('Returns', 'NeverReturns')] [string] $Update = 'Returns')
Set-StrictMode -Version Latest
$wingetVersion = if ($Version -ne 'FailsToStart') { [version] $Version }

# What winget does with the script's two commands. A winget older than the manifests'
# ManifestVersion refuses their header, as winget 1.6 refuses 1.10's; a current one refuses
# manifests whose files disagree on PackageIdentifier or PackageVersion, as winget does.
function winget {
  if (-not $wingetVersion) {
    # As PowerShell says of a program that cannot start.
    throw "Program 'winget.exe' failed to run: The file cannot be accessed by the system."
  }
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

# The module, at the version the script asks for, so that the update finds it installed.
$module = Join-Path $Work "modules/Microsoft.WinGet.Client/$ModuleVersion"
New-Item -ItemType Directory -Force -Path $module | Out-Null
$manifest = "@{ ModuleVersion = '$ModuleVersion'; RootModule = 'Microsoft.WinGet.Client.psm1'; " +
  "FunctionsToExport = @('Repair-WinGetPackageManager') }"
Set-Content -LiteralPath (Join-Path $module 'Microsoft.WinGet.Client.psd1') -Value $manifest
$repair = @'
function Repair-WinGetPackageManager {
  $token = if ($env:GH_TOKEN) { "GH_TOKEN given, $($env:GH_TOKEN.Length) characters" } else { 'no GH_TOKEN' }
  Write-Output "Stand-in Repair-WinGetPackageManager: $args ($token)"
'@
if ($Update -eq 'NeverReturns') {
  $repair += "`n  Write-Output 'Stand-in Repair-WinGetPackageManager: waiting for ever'`n" +
    "  while (`$true) { Start-Sleep -Seconds 60 }"
}
Set-Content -LiteralPath (Join-Path $module 'Microsoft.WinGet.Client.psm1') -Value "$repair`n}"
$env:PSModulePath = "$(Join-Path $Work 'modules')$([IO.Path]::PathSeparator)$env:PSModulePath"
