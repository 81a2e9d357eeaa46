# A script that prints nothing and ends with status 0, as Wine's PowerShell does when it runs
# none: the driver runs its case again (tests/wine/drive.py).
