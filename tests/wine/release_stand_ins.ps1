# Dot-sourced before test_release.ps1 runs under Wine: Windows PowerShell 5.1, which Windows has
# and Wine lacks (its powershell.exe is a stub), replaced by the least that keeps the script's
# own logic real. Nothing of what Windows' PowerShell 7 gives is replaced.
Set-StrictMode -Version Latest

# Windows PowerShell, which the script asks to read and set the user's keyboard: Wine takes the
# keyboard from LC_MESSAGES, so setting it does nothing and succeeds, and reading it gives an
# en-US image's.
function powershell.exe {
  $global:LASTEXITCODE = 0
  if ("$args".Contains('Get-WinUserLanguageList).LanguageTag')) {
    Write-Output 'en-US'
    Write-Output '0409:00000409'
  }
}
