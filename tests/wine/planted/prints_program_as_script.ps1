# A script that prints what a PowerShell started under Wine now and then prints when it took its
# own program for the script it was to run, and fails: the driver runs its case again
# (tests/wine/drive.py).
Write-Output "Processing -File 'Z:\planted\pwsh.exe' failed because the file does not have a '.ps1' extension. Specify a valid PowerShell script file name, and then try again."
exit 1
