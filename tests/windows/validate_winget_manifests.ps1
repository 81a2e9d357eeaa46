#Requires -Version 7.2
# winget's own check of the release's winget manifests, which fails on a warning too. A winget
# older than the manifests' ManifestVersion cannot read their schema header, whatever they hold:
# such a winget is first brought up to date as an administrator can (Repair-WinGetPackageManager,
# from Microsoft's Microsoft.WinGet.Client module in the PowerShell Gallery). Where it still
# cannot read them, that is said, with both versions, as a warning and in the job summary, and
# the script ends with status 0: the release's own check (tests/manifests/check_manifests.cjs)
# has held them to winget's published schemas. A winget that reads them and refuses them ends it
# with status 1.
#   pwsh validate_winget_manifests.ps1 -Manifests <folder with the winget manifests>
param([Parameter(Mandatory)] [string] $Manifests)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot 'job_summary.ps1')

# The module's newest release in the gallery when this was written; it installs the newest winget.
$clientModuleVersion = '1.30.320'

# The highest ManifestVersion the manifests declare.
function Get-ManifestVersion {
  [OutputType([version])]
  param()
  $versions = foreach ($file in Get-ChildItem -LiteralPath $Manifests -Filter '*.yaml') {
    $line = Select-String -LiteralPath $file.FullName -Pattern '^ManifestVersion:\s*([0-9.]+)\s*$'
    if (-not $line) {
      throw "$($file.Name) declares no ManifestVersion"
    }
    [version] $line.Matches[0].Groups[1].Value
  }
  if (-not $versions) {
    throw "$Manifests holds no winget manifest"
  }
  return ($versions | Sort-Object -Descending)[0]
}

# winget's version ("v1.6.10121"), or $null where there is no winget to ask.
function Get-WingetVersion {
  [OutputType([version])]
  param()
  if (-not (Get-Command winget -ErrorAction Ignore)) {
    return $null
  }
  $text = "$(winget --version)".Trim()
  if ($text -notmatch '^v?(\d+\.\d+(\.\d+)*)') {
    throw "winget --version gave '$text', not a version"
  }
  return [version] $Matches[1]
}

# A winget reads the manifest versions up to its own major and minor version.
function Test-WingetReads([version] $Winget, [version] $Manifest) {
  return $Winget -and ([version] "$($Winget.Major).$($Winget.Minor)" -ge
                       [version] "$($Manifest.Major).$($Manifest.Minor)")
}

function Format-Winget([version] $Version) {
  if ($Version) { "winget $Version" } else { 'no winget' }
}

$manifestVersion = Get-ManifestVersion
$version = Get-WingetVersion
Write-Output "$(Format-Winget $version); the manifests' ManifestVersion is $manifestVersion."
if (-not (Test-WingetReads $version $manifestVersion)) {
  $before = $version
  try {
    Install-Module -Name Microsoft.WinGet.Client -RequiredVersion $clientModuleVersion `
      -Repository PSGallery -Scope CurrentUser -Force
    Import-Module -Name Microsoft.WinGet.Client -RequiredVersion $clientModuleVersion
    Repair-WinGetPackageManager -AllUsers -Latest -Force
    $version = Get-WingetVersion
    $update = "after an update it is $(Format-Winget $version)"
  } catch {
    $update = "it could not be brought up to date: $($_.Exception.Message)"
  }
  Write-Output "$(Format-Winget $before) is older than the manifests' ManifestVersion; $update."
  if (-not (Test-WingetReads $version $manifestVersion)) {
    $message = "$(Format-Winget $before) cannot read the manifests' ManifestVersion " +
      "$manifestVersion, and $update. The manifests are not validated by winget here; the " +
      "release's own check held them to winget's schemas."
    Write-Annotation -Kind warning -Title 'winget too old for the manifests' -Message $message
    Write-Summary "Not validated by winget: $message"
    exit 0
  }
}
winget validate --manifest $Manifests
if ($LASTEXITCODE -ne 0) {
  Write-Summary ("Failed: $(Format-Winget $version) refuses the winget manifests " +
    "(status $LASTEXITCODE; its findings are in the log).")
  exit 1
}
Write-Summary "Passed: $(Format-Winget $version) validates the winget manifests."
