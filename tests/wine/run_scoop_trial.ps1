# The Scoop install trial, the release folder's windows-tests/test_package_install.ps1,
# unchanged, with the real Scoop from -ScoopFrom instead of its installer's download: the release
# served on the loopback address, installed by its manifest's URL there, quillory run by name
# through Scoop's shim, the clipboard read back, and uninstalled. Two settings that Wine needs
# and a Windows user does not are made here, never on the runners: Wine 8 makes no junctions
# ("Request not supported"), so Scoop is told to make none and to shim the version's own
# folder; and a Windows user has a user Path, which Scoop adds its shims to, where a new Wine
# prefix has none.
#   run_scoop_trial.ps1 -Release <folder> -Work <folder> -ScoopFrom <folder of Scoop's code>
param(
  [Parameter(Mandatory)] [string] $Release,
  [Parameter(Mandatory)] [string] $Work,
  [Parameter(Mandatory)] [string] $ScoopFrom)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
$config = Join-Path $env:USERPROFILE '.config\scoop'
New-Item -ItemType Directory -Force -Path $config | Out-Null
Set-Content -LiteralPath (Join-Path $config 'config.json') -Value '{ "no_junction": true }'
[Environment]::SetEnvironmentVariable('Path',
  (Join-Path $env:USERPROFILE 'AppData\Local\Microsoft\WindowsApps'), 'User')
& (Join-Path $Release 'windows-tests\test_package_install.ps1') -Manager Scoop -Release $Release `
  -Work $Work -ScoopFrom $ScoopFrom
exit $LASTEXITCODE
