#Requires -Version 7.2
# Installs quillory as a user would with a package manager, from a release's manifest; runs it by
# its name from a new shell and checks the clipboard; uninstalls it and checks that the name is
# gone from the PATH. Says how it went in the job summary, and ends with status 1 on a failure.
# With -Release, the release's zip and a copy of its manifest that points there, its SHA-256
# unchanged, are served on this machine's loopback address, so that the package manager
# downloads and checks the zip as a user's does (Scoop takes the manifest by its URL there too);
# with -ManifestUrl (Scoop), the published manifest is installed as it is. With -PrepareOnly,
# it stops once the release is served and the copy checked, before any package manager runs.
# Scoop comes from its installer, at the commit pinned below, unless -ScoopFrom gives a copy of
# Scoop's own folder, which is laid out as the installer lays it out.
#   pwsh test_package_install.ps1 -Manager Scoop|Winget -Work <folder>
#                                 (-Release <folder with the zip and manifests> [-PrepareOnly]
#                                  | -ManifestUrl <URL>) [-ScoopFrom <Scoop's folder>]
param(
  [Parameter(Mandatory)] [ValidateSet('Scoop', 'Winget')] [string] $Manager,
  [Parameter(Mandatory)] [string] $Work,
  [string] $Release,
  [string] $ManifestUrl,
  [string] $ScoopFrom,
  [switch] $PrepareOnly
)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot 'job_summary.ps1')
. (Join-Path $PSScriptRoot 'package_install_support.ps1')
if (-not $Release -and ($Manager -eq 'Winget' -or -not $ManifestUrl)) {
  throw 'Give -Release, or -ManifestUrl with -Manager Scoop'
}

# Scoop's installer at a commit read from its own repository, held to that file's SHA-256; it
# clones Scoop's default branch, which is then moved to Scoop's newest release, v0.5.3.
$scoopInstallerUrl = 'https://raw.githubusercontent.com/ScoopInstaller/Install/' +
  '9fc2cdf2d8508bce903d80c2611d1420783e4a18/install.ps1'
$scoopInstallerSha256 = '48f6ea398b3a3fa26fae0093d37bd85b13e7eaa5d1d4a3e208408768408e35ae'
$scoopRelease = 'b588a06e41d920d2123ec70aee682bae14935939'

function Invoke-Native([string] $Program, [string[]] $Arguments) {
  & $Program @Arguments
  if ($LASTEXITCODE -ne 0) {
    throw "$Program $Arguments ended with status $LASTEXITCODE"
  }
}

# A shell opened after the install, which reads the PATH from the user's settings, as a new
# window does, not from this process. Under Wine 8 alone, whose PowerShell's command search finds
# nothing on the PATH, the shell names quillory by an alias to the first quillory program along
# that PATH, as the search would find it, and no alias where there is none.
function Invoke-NewShell([string] $Command) {
  if (Test-Path -LiteralPath 'HKLM:\Software\Wine') {
    $Command = '$found = @($env:Path.Split(";") | Where-Object { $_ } | ForEach-Object { ' +
      'foreach ($extension in $env:PATHEXT.Split(";")) { Join-Path $_ "quillory$extension" } } | ' +
      'Where-Object { Test-Path -LiteralPath $_ -PathType Leaf }); ' +
      'if ($found) { Set-Alias quillory $found[0] }; ' + $Command
  }
  $inherited = $env:Path
  try {
    $env:Path = [Environment]::GetEnvironmentVariable('Path', 'Machine') + ';' +
      [Environment]::GetEnvironmentVariable('Path', 'User')
    # This PowerShell's own program, found without a command search.
    & ([Environment]::ProcessPath) -NoProfile -NonInteractive -Command $Command | Out-Host
    return $LASTEXITCODE
  } finally {
    $env:Path = $inherited
  }
}

# Scoop from its installer, or laid out from a copy of its folder.
function Install-Scoop([string] $From) {
  $scoop = Join-Path $env:USERPROFILE 'scoop'
  $env:Path = (Join-Path $scoop 'shims') + ';' + $env:Path
  # What the user's scoop command runs.
  $command = Join-Path $scoop 'shims\scoop.ps1'
  if ($From) {
    # As the installer lays it out: Scoop's folder as the current version of the app "scoop",
    # and a shim that runs it.
    $current = Join-Path $scoop 'apps\scoop\current'
    New-Item -ItemType Directory -Force -Path $current, (Join-Path $scoop 'shims'),
      (Join-Path $scoop 'buckets') | Out-Null
    Copy-Item -Recurse -Path (Join-Path $From '*') -Destination $current
    Set-Content -LiteralPath $command -Value (
      "`$path = Join-Path `$PSScriptRoot '..\apps\scoop\current\bin\scoop.ps1'`n" +
      "& `$path @args`nexit `$LASTEXITCODE")
    return $command
  }
  $installer = Join-Path $Work 'install-scoop.ps1'
  Invoke-WebRequest -Uri $scoopInstallerUrl -OutFile $installer -MaximumRetryCount 5 -RetryIntervalSec 5
  $hash = (Get-FileHash -LiteralPath $installer -Algorithm SHA256).Hash
  if ($hash -ne $scoopInstallerSha256) {
    throw "Scoop's installer has SHA-256 $hash, not $scoopInstallerSha256"
  }
  Invoke-ScoopInstaller $installer $scoop
  Invoke-Native git @('-C', (Join-Path $scoop 'apps\scoop\current'), 'checkout', '--quiet',
    '--detach', $scoopRelease) | Out-Host
  return $command
}

# The zip's file name, as the release's manifest's URL gives it.
function Get-ZipName {
  $json = Get-Content -LiteralPath (Join-Path $Release 'quillory.json') -Raw | ConvertFrom-Json
  return Split-Path -Leaf ([uri] $json.url).AbsolutePath
}

# A copy of the release's manifest whose one change is the zip's URL, pointing at the local
# server: the quillory.json file for Scoop, in the served folder, the winget folder for winget.
function New-LocalManifest {
  [CmdletBinding(SupportsShouldProcess)]
  param([string] $LocalUrl, [string] $Served)
  if (-not $PSCmdlet.ShouldProcess($Work, "Write a copy of the $Manager manifest")) {
    return $null
  }
  if ($Manager -eq 'Scoop') {
    $json = Get-Content -LiteralPath (Join-Path $Release 'quillory.json') -Raw | ConvertFrom-Json
    $json.url = $LocalUrl
    $copy = Join-Path $Served 'quillory.json'
    $json | ConvertTo-Json -Depth 10 | Set-Content -LiteralPath $copy
    return $copy
  }
  $copy = Join-Path $Work 'winget'
  Copy-Item -Recurse -LiteralPath (Join-Path $Release 'winget') -Destination $copy
  $installer = Get-ChildItem -LiteralPath $copy -Filter '*.installer.yaml'
  $yaml = Get-Content -LiteralPath $installer.FullName -Raw
  $yaml = $yaml -replace "InstallerUrl: '[^']*'", "InstallerUrl: '$LocalUrl'"
  Set-Content -LiteralPath $installer.FullName -Value $yaml -NoNewline
  return $copy
}

# The copy is the release's manifest but for its URL, and the local server answers with the
# bytes it serves. Whether the zip is the one whose SHA-256 the manifest gives is for the package
# manager to check, as it does for a user.
function Assert-LocalManifest([string] $Copy, [string] $LocalUrl, [string] $Served,
                              [string] $ServerUrl) {
  if ($Manager -eq 'Scoop') {
    $original = Get-Content -LiteralPath (Join-Path $Release 'quillory.json') -Raw | ConvertFrom-Json
    $local = Get-Content -LiteralPath $Copy -Raw | ConvertFrom-Json
    if ($local.url -ne $LocalUrl) {
      throw "the local Scoop manifest's URL is $($local.url), not $LocalUrl"
    }
    $local.url = $original.url
    if (($local | ConvertTo-Json -Depth 10) -cne ($original | ConvertTo-Json -Depth 10)) {
      throw 'the local Scoop manifest differs from the release''s in more than its URL'
    }
    $check = 'quillory.json'
  } else {
    foreach ($file in Get-ChildItem -LiteralPath (Join-Path $Release 'winget')) {
      $text = Get-Content -LiteralPath (Join-Path $Copy $file.Name) -Raw
      $original = Get-Content -LiteralPath $file.FullName -Raw
      $originalUrl = [regex]::Match($original, "InstallerUrl: '([^']*)'").Groups[1].Value
      $restored = $text.Replace("InstallerUrl: '$LocalUrl'", "InstallerUrl: '$originalUrl'")
      if ($restored -cne $original) {
        throw "the local winget manifest $($file.Name) differs from the release's in more than its URL"
      }
    }
    $check = Split-Path -Leaf ([uri] $LocalUrl).AbsolutePath
  }
  # Downloaded while a client that connected first sends nothing: the server must not wait on it.
  $download = Join-Path $Work "downloaded-$check"
  $silentClient = [System.Net.Sockets.TcpClient]::new()
  try {
    $silentClient.Connect([System.Net.IPAddress]::Loopback, ([uri] $ServerUrl).Port)
    Invoke-WebRequest -Uri "$ServerUrl$check" -OutFile $download -TimeoutSec 60
  } finally {
    $silentClient.Dispose()
  }
  $hash = (Get-FileHash -LiteralPath (Join-Path $Served $check) -Algorithm SHA256).Hash
  if ((Get-FileHash -LiteralPath $download -Algorithm SHA256).Hash -ne $hash) {
    throw "the local server gives another $check than the one it serves"
  }
  return $check
}

New-Item -ItemType Directory -Force -Path $Work | Out-Null
$what = if ($Release) { "from the release's manifest" } else { "from $ManifestUrl" }
$server = $null
try {
  if ($Release) {
    # The release's zip, where it has one, and the manifest's copy.
    $served = Join-Path $Work 'served'
    New-Item -ItemType Directory -Force -Path $served | Out-Null
    $zipName = Get-ZipName
    $zip = Join-Path $Release $zipName
    if (Test-Path -LiteralPath $zip) {
      Copy-Item -LiteralPath $zip -Destination $served
    }
    $server = Start-ReleaseServer -Folder $served
    $zipUrl = "$($server.Url)$zipName"
    $manifest = New-LocalManifest $zipUrl $served
    $checked = Assert-LocalManifest -Copy $manifest -LocalUrl $zipUrl -Served $served `
      -ServerUrl $server.Url
    if ($PrepareOnly) {
      Write-Summary ("Prepared: the $Manager manifest's copy for $zipUrl, its one change the URL, " +
        "and $checked downloaded while a client that sent nothing was connected.")
      return
    }
    if ($Manager -eq 'Scoop') {
      $manifest = "$($server.Url)quillory.json"
    }
  }

  if ($Manager -eq 'Scoop') {
    # A failure here is Scoop's own, before quillory's install: said as such.
    try {
      $scoop = Install-Scoop -From $ScoopFrom
    } catch {
      throw "Scoop itself could not be had: $($_.Exception.Message)"
    }
    if (-not $Release) {
      $manifest = $ManifestUrl
    }
    Invoke-Scoop $scoop @('install', '--no-update-scoop', $manifest)
  } else {
    # A manifest from a folder, not from winget's sources, needs this setting (as an administrator).
    Invoke-Native winget @('settings', '--enable', 'LocalManifestFiles')
    # winget opens every configured source, the Microsoft Store's with its agreement, even for
    # a manifest from a folder; without interactivity it cannot ask.
    Invoke-Native winget @('install', '--manifest', $manifest, '--accept-package-agreements',
      '--accept-source-agreements', '--disable-interactivity')
  }

  $text = "installed by $Manager"
  # A command that is not found ends with status 1, not with the 0 of no command run.
  $status = Invoke-NewShell "quillory '$text'; if (-not `$?) { exit 1 }; exit `$LASTEXITCODE"
  # Read as a patient paster would, for 5 s at most: the desktop's own listeners may hold the
  # clipboard just after a change, and Get-Clipboard gives up after a few immediate tries.
  $pasted = $null
  foreach ($attempt in 1..20) {
    try {
      $pasted = Get-Clipboard -Raw
      if ($pasted -ceq $text) {
        break
      }
    } catch {
      $pasted = "unreadable: $_"
    }
    Start-Sleep -Milliseconds 250
  }
  if ($status -ne 0 -or $pasted -cne $text) {
    throw "quillory run by its name ended with status $status, and the clipboard holds '$pasted'"
  }

  if ($Manager -eq 'Scoop') {
    Invoke-Scoop $scoop @('uninstall', 'quillory')
  } else {
    Invoke-Native winget @('uninstall', '--manifest', $manifest, '--accept-source-agreements',
      '--disable-interactivity')
  }
  if ((Invoke-NewShell 'if (Get-Command quillory -ErrorAction Ignore) { exit 1 }') -ne 0) {
    throw 'quillory is still on the PATH after the uninstall'
  }
  Write-Summary "Passed: installed with $Manager $what, ran by its name, uninstalled."
} catch {
  Write-Summary "Failed: installing with $Manager ${what}: $_"
  throw
} finally {
  if ($server) {
    Stop-ReleaseServer $server
  }
}
