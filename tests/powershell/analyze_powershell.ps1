#Requires -Version 7.2
# PSScriptAnalyzer, at the version pinned here, on every PowerShell script of a tree (but its
# build folder) and every pwsh and powershell step of its workflows, each step extracted onto its
# workflow lines by parse_powershell.cjs, so that a finding names the workflow's own line. Every
# finding is shown, every severity; a parse error, a warning or an error fails (status 1), an
# informational finding does not. The lint job runs this on Windows and the host preset's test
# runs it here, so that the two cannot drift.
# The module is looked for in QUILLORY_POWERSHELL_MODULES, then in each folder of -Modules (each
# holding PSScriptAnalyzer/<version>), then on the module path; -FromGallery saves it from the
# PowerShell Gallery into the work folder where it is still missing, as the job does. Without it
# this analyses nothing and ends with status 77 (skipped), or 1 in GitHub's jobs, saying how to
# give it. -SaveTo only
# saves it into a folder, as tools/setup does: the one command that fetches the pinned module.
# Node.js, with NODE_PATH naming the tests' packages, extracts the workflow steps.
#   pwsh analyze_powershell.ps1 -Root <tree> -Work <folder> [-Modules <folder>...] [-FromGallery]
#   pwsh analyze_powershell.ps1 -SaveTo <folder>
[CmdletBinding(DefaultParameterSetName = 'Analyze')]
param(
  [Parameter(Mandatory, ParameterSetName = 'Analyze')] [string] $Root,
  [Parameter(Mandatory, ParameterSetName = 'Analyze')] [string] $Work,
  [Parameter(ParameterSetName = 'Analyze')] [string[]] $Modules = @(),
  [Parameter(ParameterSetName = 'Analyze')] [switch] $FromGallery,
  [Parameter(Mandatory, ParameterSetName = 'Save')] [string] $SaveTo)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
# Findings and errors as plain text, which a log keeps readable.
$PSStyle.OutputRendering = 'PlainText'

# Its newest release when this was pinned; tools/setup reads the version from this line.
$analyzerVersion = '1.25.0'

# The pinned version alone (a bare version is an exact one to PSResourceGet), into a folder of
# its own rather than the user's modules; -TrustRepository, so that no prompt can wait on a
# keyboard.
function Save-Analyzer([string] $Folder) {
  New-Item -ItemType Directory -Force -Path $Folder | Out-Null
  Save-PSResource -Name PSScriptAnalyzer -Version $analyzerVersion -Repository PSGallery `
    -TrustRepository -Path $Folder
}
if ($PSCmdlet.ParameterSetName -eq 'Save') {
  Save-Analyzer $SaveTo
  exit 0
}

# A relative QUILLORY_POWERSHELL_MODULES is taken from the project folder, where the guide's
# commands run (ctest runs this in a folder of the build tree).
$setting = if ($env:QUILLORY_POWERSHELL_MODULES) {
  [IO.Path]::GetFullPath($env:QUILLORY_POWERSHELL_MODULES,
    (Join-Path -Path $PSScriptRoot -ChildPath '..' -AdditionalChildPath '..'))
}
$folders = @($setting) + $Modules | Where-Object { $_ }
foreach ($folder in $folders) {
  $env:PSModulePath = "$folder$([IO.Path]::PathSeparator)$env:PSModulePath"
}
if (-not (Get-Module -ListAvailable PSScriptAnalyzer | Where-Object Version -EQ $analyzerVersion)) {
  if (-not $FromGallery) {
    $need = "PSScriptAnalyzer $analyzerVersion is not here. Set QUILLORY_POWERSHELL_MODULES to a " +
      "folder that holds PSScriptAnalyzer/$analyzerVersion (.ci/run gives " +
      '../shared/powershell-modules where it is there; tools/setup saves it into ' +
      'build/powershell-modules where the PowerShell Gallery answers)'
    # Skipped here, failed in GitHub's jobs, as tests/without_a_tool.txt says.
    $rule = @{}
    Get-Content -LiteralPath (Join-Path -Path $PSScriptRoot -ChildPath '..' -AdditionalChildPath 'without_a_tool.txt') |
      Where-Object { $_ -and -not $_.StartsWith('#') } |
      ForEach-Object { $what, $said = $_.Split(' ', 2); $rule[$what] = $said }
    $variable, $value = $rule['where'].Split('=', 2)
    $outcome = if ([Environment]::GetEnvironmentVariable($variable) -ceq $value) { 'failed' } else { 'skipped' }
    $status, $text = $rule[$outcome].Split(' ', 2)
    Write-Output $text.Replace('{need}', $need)
    exit ([int] $status)
  }
  $saved = Join-Path $Work 'modules'
  Save-Analyzer $saved
  $env:PSModulePath = "$saved$([IO.Path]::PathSeparator)$env:PSModulePath"
}
Import-Module PSScriptAnalyzer -RequiredVersion $analyzerVersion
Write-Output "PSScriptAnalyzer $analyzerVersion"

$Root = (Resolve-Path -LiteralPath $Root).Path
# Full paths in this system's own form, as the findings name their files.
$steps = [IO.Path]::GetFullPath((Join-Path $Work 'workflow-steps'))
Remove-Item -LiteralPath $steps -Recurse -Force -ErrorAction Ignore
$workflows = @(Get-ChildItem -File -Path (Join-Path $Root '.github/workflows') -Filter '*.yml' `
  -ErrorAction Ignore | ForEach-Object FullName)
if ($workflows) {
  node (Join-Path $PSScriptRoot 'parse_powershell.cjs') "--extract=$steps" @workflows
  if ($LASTEXITCODE -ne 0) {
    Write-Output "The workflow steps could not be extracted (status $LASTEXITCODE)."
    exit 1
  }
}
# The tree's own scripts: its build folder, which other runs write as this one reads, and git's
# are not walked at all.
$top = @(Get-ChildItem -Force -Path $Root | Where-Object Name -NotIn 'build', '.git')
$scripts = @($top | Where-Object { -not $_.PSIsContainer -and $_.Extension -eq '.ps1' }) +
  @($top | Where-Object PSIsContainer |
    ForEach-Object { Get-ChildItem -Recurse -File -Force -Path $_.FullName -Filter '*.ps1' })
$stepScripts = @(Get-ChildItem -File -Path $steps -Filter '*.ps1' -ErrorAction Ignore)
if (-not ($scripts + $stepScripts)) {
  Write-Output "No PowerShell script or workflow step found in $Root."
  exit 1
}

# Where a finding stands: a script's path in the tree, or a step's workflow, job and step.
function Get-Place([string] $Path, [int] $Line) {
  $name = Split-Path -Leaf $Path
  $isStep = $Path.StartsWith($steps, [StringComparison]::OrdinalIgnoreCase)
  if ($isStep -and $name -match '^(.+\.ya?ml)\.([^.]+)\.(\d+)\.ps1$') {
    return ".github/workflows/$($Matches[1]):${Line}: job $($Matches[2]), step $($Matches[3])"
  }
  return "$([IO.Path]::GetRelativePath($Root, $Path).Replace('\', '/')):$Line"
}

$findings = @($scripts + $stepScripts | ForEach-Object { Invoke-ScriptAnalyzer -Path $_.FullName })
foreach ($finding in $findings) {
  Write-Output ("$(Get-Place $finding.ScriptPath $finding.Line): $($finding.Severity) " +
    "$($finding.RuleName): $($finding.Message)")
}
$failing = @($findings | Where-Object Severity -NE 'Information')
Write-Output ("$($failing.Count) parse error(s), warning(s) or error(s) and " +
  "$($findings.Count - $failing.Count) informational finding(s) in $($scripts.Count) scripts " +
  "and $($stepScripts.Count) workflow steps")
if ($failing) {
  exit 1
}
