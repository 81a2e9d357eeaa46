# The release's winget step, the release folder's windows-tests/validate_winget_manifests.ps1,
# unchanged, against the winget of winget_stand_ins.ps1 at the version given (or FailsToStart),
# with GH_TOKEN set as the workflow step sets it; -Update NeverReturns plants an update that never
# ends, which the step stops at -UpdateTimeoutSeconds.
#   run_winget_step.ps1 -Release <folder> -Work <folder> -Winget <version or FailsToStart>
#                       [-Update Returns|NeverReturns] [-UpdateTimeoutSeconds <seconds>]
param(
  [Parameter(Mandatory)] [string] $Release,
  [Parameter(Mandatory)] [string] $Work,
  [Parameter(Mandatory)] [string] $Winget,
  [ValidateSet('Returns', 'NeverReturns')] [string] $Update = 'Returns',
  [int] $UpdateTimeoutSeconds = 0)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
$step = Join-Path $Release 'windows-tests\validate_winget_manifests.ps1'
$moduleVersion = (Select-String -LiteralPath $step -Pattern "^\`$clientModuleVersion = '(.*)'$").
  Matches[0].Groups[1].Value
$env:GH_TOKEN = 'the-step-token'
. (Join-Path $PSScriptRoot 'winget_stand_ins.ps1') -Version $Winget -ModuleVersion $moduleVersion `
  -Work $Work -Update $Update
$bound = if ($UpdateTimeoutSeconds) { @{ UpdateTimeoutSeconds = $UpdateTimeoutSeconds } } else { @{} }
& $step -Manifests (Join-Path $Release 'winget') @bound
exit $LASTEXITCODE
