# The release's own Windows test script, its release folder's windows-tests/test_release.ps1,
# unchanged, as a user on Windows runs it: with Windows' own Get-FileHash, Expand-Archive and
# Get-AuthenticodeSignature, its test programs run as they are. Wine has no Windows PowerShell
# 5.1, which the script asks to set the keyboard: with -WindowsPowerShell StandIn,
# release_stand_ins.ps1 stands in for it; with Wine, Wine's own stub is asked. The script's own
# message, where it stops, is said unwrapped.
#   run_release_script.ps1 -Release <folder> -Work <folder> -WindowsPowerShell StandIn|Wine
param(
  [Parameter(Mandatory)] [string] $Release,
  [Parameter(Mandatory)] [string] $Work,
  [Parameter(Mandatory)] [ValidateSet('StandIn', 'Wine')] [string] $WindowsPowerShell)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
if ($WindowsPowerShell -eq 'StandIn') {
  . (Join-Path $PSScriptRoot 'release_stand_ins.ps1')
}
$tests = Join-Path $Release 'windows-tests'
try {
  & (Join-Path $tests 'test_release.ps1') -Release $Release -Tests $tests `
    -Work (Join-Path $Work 'work') -Reports (Join-Path $Work 'reports') -Shells Present
} catch {
  Write-Output "test_release.ps1 failed: $($_.Exception.Message)"
  exit 1
}
