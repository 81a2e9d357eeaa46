# Dot-sourced by the Windows test scripts: a line for the log and, on GitHub, the job's summary,
# where it is a paragraph of its own (Markdown joins lines that no blank line parts).
function Write-Summary([string] $Line) {
  Write-Output $Line
  if ($env:GITHUB_STEP_SUMMARY) {
    Add-Content -LiteralPath $env:GITHUB_STEP_SUMMARY -Value "$Line`n"
  }
}

# An annotation on the run's page, as a workflow command. GitHub ends a command at its first line
# end and reads % as the start of an escape, so %, CR and LF are written %25, %0D and %0A, and in
# the title, which is a property, : and , too.
function Write-Annotation {
  [OutputType([string])]
  param([ValidateSet('notice', 'warning', 'error')] [string] $Kind, [string] $Title,
        [string] $Message)
  $escape = {
    param([string] $Text)
    $Text.Replace('%', '%25').Replace("`r", '%0D').Replace("`n", '%0A')
  }
  $property = (& $escape $Title).Replace(':', '%3A').Replace(',', '%2C')
  Write-Output "::$Kind title=$property::$(& $escape $Message)"
}
