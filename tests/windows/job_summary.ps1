# Dot-sourced by the Windows test scripts: a line for the log and, on GitHub, the job's summary,
# where it is a paragraph of its own (Markdown joins lines that no blank line parts).
function Write-Summary([string] $Line) {
  Write-Output $Line
  if ($env:GITHUB_STEP_SUMMARY) {
    Add-Content -LiteralPath $env:GITHUB_STEP_SUMMARY -Value "$Line`n"
  }
}
