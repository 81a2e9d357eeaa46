# The install trials' own parts, under the preferences a runner's pwsh step has ('Stop'):
# a stand-in Scoop that writes an error it goes on after, as Scoop does, and then succeeds,
# must succeed as it would for a user; Scoop's installer, stood in for, must be taken only when
# it cloned Scoop, its zip fallback and its giving up each said as such; and the release server
# must answer a download after clients that connect and reset before it serves them, and give
# what it warned of to the log.
#   package_install_support_probe.ps1 -Release <folder with the zip> -Work <folder>
param([Parameter(Mandatory)] [string] $Release, [Parameter(Mandatory)] [string] $Work)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot '..\windows\package_install_support.ps1')
New-Item -ItemType Directory -Force -Path $Work | Out-Null

$standInScoop = Join-Path $Work 'scoop.ps1'
Set-Content -LiteralPath $standInScoop -Value @'
Write-Error 'Stand-in Scoop: an error it goes on after'
Write-Output "Stand-in Scoop: $args done"
exit 0
'@
Invoke-Scoop $standInScoop @('install', 'quillory')
Write-Output 'Invoke-Scoop succeeded'

# Scoop's installer as stand-ins, each laying out Scoop's folder as the real one does on its way:
# by a clone, by its zips after a failed clone, or giving up. Each outcome is said in a line.
$installerOutcomes = [ordered]@{
  'clones' = "New-Item -ItemType Directory -Force -Path '{0}\apps\scoop\current\.git' | Out-Null"
  'falls back to its zips' = ("Write-Warning 'Cloning failed. Falling back to downloading zip files.'; " +
    "New-Item -ItemType Directory -Force -Path '{0}\apps\scoop\current\bin' | Out-Null")
  'gives up' = "Write-Output 'Abort.'; exit 1"
}
foreach ($outcome in $installerOutcomes.Keys) {
  $scoopFolder = Join-Path $Work "scoop-$($outcome -replace ' ', '-')"
  $standInInstaller = Join-Path $Work "install-$($outcome -replace ' ', '-').ps1"
  Set-Content -LiteralPath $standInInstaller -Value ($installerOutcomes[$outcome] -f $scoopFolder)
  try {
    Invoke-ScoopInstaller $standInInstaller $scoopFolder
    Write-Output "An installer that $outcome`: taken"
  } catch {
    Write-Output "An installer that $outcome`: $($_.Exception.Message)"
  }
}

$server = Start-ReleaseServer -Folder $Release
try {
  $port = ([uri] $server.Url).Port
  $zip = Get-ChildItem -LiteralPath $Release -Filter 'Quillory-*-win32.zip'
  # One that sends nothing holds the server for its few seconds, while the others queue behind
  # it and reset: each closes at once with a zero linger time, which sends a reset.
  $silent = [System.Net.Sockets.TcpClient]::new()
  $silent.Connect([System.Net.IPAddress]::Loopback, $port)
  foreach ($index in 1..3) {
    $resetting = [System.Net.Sockets.TcpClient]::new()
    $resetting.Connect([System.Net.IPAddress]::Loopback, $port)
    $resetting.LingerState = [System.Net.Sockets.LingerOption]::new($true, 0)
    $resetting.Close()
  }
  $download = Join-Path $Work 'served.zip'
  Invoke-WebRequest -Uri "$($server.Url)$($zip.Name)" -OutFile $download -TimeoutSec 60
  $silent.Dispose()
  $served = (Get-FileHash -LiteralPath $download).Hash
  if ($served -ne (Get-FileHash -LiteralPath $zip.FullName).Hash) {
    throw 'the server gave another zip'
  }
  Write-Output 'The zip was downloaded after the resetting clients'
} finally {
  Stop-ReleaseServer $server
}
Write-Output 'The release server stopped'
