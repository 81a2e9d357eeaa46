# Writes one annotation through the Windows scripts' own function, with every character a
# workflow command escapes in its title and its message, for a test to read back.
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot '..\windows\job_summary.ps1')
Write-Annotation -Kind warning -Title 'Planted: a, b' -Message "100% of the first line`r`nand the second"
