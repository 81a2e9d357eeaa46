# Dot-sourced by the Windows test scripts: a line for the log and, on GitHub, the job's summary.
function Write-Summary([string] $Line) {
  Write-Output $Line
  if ($env:GITHUB_STEP_SUMMARY) {
    Add-Content -LiteralPath $env:GITHUB_STEP_SUMMARY -Value $Line
  }
}
