# What the install trials' script, the release folder's windows-tests/test_package_install.ps1,
# can run here without a package manager: for Scoop and for winget, the release served on the
# loopback address and the manifest's copy whose one change is its URL, checked against the
# original, and a download from the server. Each manager's run is said with its status.
#   prepare_installs.ps1 -Release <folder> -Work <folder>
param(
  [Parameter(Mandatory)] [string] $Release,
  [Parameter(Mandatory)] [string] $Work)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
$failed = 0
foreach ($manager in 'Scoop', 'Winget') {
  # Its status where it exits with one, else 0.
  $global:LASTEXITCODE = 0
  & (Join-Path $Release 'windows-tests\test_package_install.ps1') -Manager $manager `
    -Release $Release -Work (Join-Path $Work $manager) -PrepareOnly
  $status = $global:LASTEXITCODE
  Write-Output "${manager}: test_package_install.ps1 -PrepareOnly ended with status $status"
  if ($status -ne 0) {
    $failed = $status
  }
}
exit $failed
