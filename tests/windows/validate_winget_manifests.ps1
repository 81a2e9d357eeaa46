#Requires -Version 7.2
# winget's own check of the release's winget manifests, which fails on a warning too. A winget
# older than the manifests' ManifestVersion cannot read their schema header, whatever they hold:
# such a winget is first brought up to date as an administrator can (Repair-WinGetPackageManager,
# from Microsoft's Microsoft.WinGet.Client module in the PowerShell Gallery). Where it still
# cannot read them, that is said, with both versions, as a warning and in the job summary, and
# the script ends with status 0: the release's own check (tests/manifests/check_manifests.cjs)
# has held them to winget's published schemas. A winget that reads them and refuses them ends it
# with status 1. A winget that cannot be run or read, and an update that fails or does not end
# within -UpdateTimeoutSeconds, take the warning path too, saying why. The update lists winget's
# releases through GitHub's API, which refuses a runner's address often without a token: the
# step gives it GH_TOKEN.
#   pwsh validate_winget_manifests.ps1 -Manifests <folder with the winget manifests>
#                                      [-UpdateTimeoutSeconds <seconds, 600 unless given>]
param([Parameter(Mandatory)] [string] $Manifests, [int] $UpdateTimeoutSeconds = 600)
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
function Test-WingetCanRead([version] $Winget, [version] $Manifest) {
  return $Winget -and ([version] "$($Winget.Major).$($Winget.Minor)" -ge
                       [version] "$($Manifest.Major).$($Manifest.Minor)")
}

function Format-Winget([version] $Version) {
  if ($Version) { "winget $Version" } else { 'no winget' }
}

# Brings winget up to date in a PowerShell of its own, which is ended once the bound has passed:
# a stalled download or provisioning throws nothing. The module is installed only where that
# version is missing. Its output is this script's; a failure throws, saying why.
function Invoke-WingetUpdate([int] $TimeoutSeconds) {
  $update = {
    param([string] $Version)
    $ErrorActionPreference = 'Stop'
    if (-not (Get-Module -ListAvailable Microsoft.WinGet.Client | Where-Object Version -EQ $Version)) {
      Install-Module -Name Microsoft.WinGet.Client -RequiredVersion $Version -Repository PSGallery `
        -Scope CurrentUser -Force
    }
    Import-Module -Name Microsoft.WinGet.Client -RequiredVersion $Version
    Repair-WinGetPackageManager -AllUsers -Latest -Force
  }
  $command = "& {$update} '$clientModuleVersion'"
  $encoded = [Convert]::ToBase64String([Text.Encoding]::Unicode.GetBytes($command))
  $output = [IO.Path]::GetTempFileName()
  $errors = [IO.Path]::GetTempFileName()
  try {
    $process = Start-Process -FilePath ([Environment]::ProcessPath) -NoNewWindow -PassThru `
      -ArgumentList '-NoProfile', '-NonInteractive', '-EncodedCommand', $encoded `
      -RedirectStandardOutput $output -RedirectStandardError $errors
    $ended = $process.WaitForExit($TimeoutSeconds * 1000)
    if (-not $ended) {
      $process.Kill($true)
    }
    Get-Content -LiteralPath $output, $errors | Write-Output
    if (-not $ended) {
      throw "the update did not end within $TimeoutSeconds s, and was stopped"
    }
    if ($process.ExitCode -ne 0) {
      $last = @(Get-Content -LiteralPath $errors | Where-Object { $_.Trim() }) | Select-Object -Last 1
      throw "the update ended with status $($process.ExitCode)$(if ($last) { ": $($last.Trim())" })"
    }
  } finally {
    Remove-Item -LiteralPath $output, $errors -ErrorAction Ignore
  }
}

# A message as the end of a sentence of ours: without its own closing period.
function Format-Reason([string] $Message) {
  return $Message.Trim().TrimEnd('.')
}

$manifestVersion = Get-ManifestVersion
# Asking winget and updating it are guarded: whatever fails there takes the warning path.
$before = $null
$version = $null
$unreadable = $null
$update = $null
try {
  $before = $version = Get-WingetVersion
} catch {
  $unreadable = "winget could not be run or read: $(Format-Reason $_.Exception.Message)"
}
if (-not $unreadable) {
  Write-Output "$(Format-Winget $version); the manifests' ManifestVersion is $manifestVersion."
}
if (-not $unreadable -and -not (Test-WingetCanRead $version $manifestVersion)) {
  Write-Output "$(Format-Winget $before) is older than the manifests' ManifestVersion; updating it."
  try {
    Invoke-WingetUpdate -TimeoutSeconds $UpdateTimeoutSeconds
    $version = Get-WingetVersion
    $update = "after an update it is $(Format-Winget $version)"
  } catch {
    $update = "it could not be brought up to date: $(Format-Reason $_.Exception.Message)"
  }
}
if (-not (Test-WingetCanRead $version $manifestVersion)) {
  if ($unreadable) {
    $title = 'winget could not be run'
    $message = "$unreadable; the manifests' ManifestVersion is $manifestVersion."
  } else {
    $title = 'winget too old for the manifests'
    $message = "$(Format-Winget $before) cannot read the manifests' ManifestVersion " +
      "$manifestVersion, and $update."
  }
  $message += " The manifests are not validated by winget here; the release's own check held " +
    "them to winget's schemas."
  Write-Annotation -Kind warning -Title $title -Message $message
  Write-Summary "Not validated by winget: $message"
  exit 0
}
winget validate --manifest $Manifests
if ($LASTEXITCODE -ne 0) {
  Write-Summary ("Failed: $(Format-Winget $version) refuses the winget manifests " +
    "(status $LASTEXITCODE; its findings are in the log).")
  exit 1
}
Write-Summary "Passed: $(Format-Winget $version) validates the winget manifests."
