# A script that prints what Wine's PowerShell now and then prints when it starts without its file
# system drives, and fails: the driver runs its case again (tests/wine/drive.py).
Write-Output "Attempting to perform the InitializeDefaultDrives operation on the 'FileSystem' provider failed."
exit 1
