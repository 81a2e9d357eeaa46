#Requires -Version 7.2
# Installs quillory as a user would with a package manager, from a release's manifest; runs it by
# its name from a new shell and checks the clipboard; uninstalls it and checks that the name is
# gone from the PATH. Says how it went in the job summary, and ends with status 1 on a failure.
# With -Release, the release folder is served on this machine's loopback address and a copy of
# the manifest points there, its SHA-256 unchanged, so that the package manager checks the zip;
# with -ManifestUrl (Scoop), the published manifest is installed as it is. With -PrepareOnly,
# it stops once the release is served and the copy checked, before any package manager runs.
#   pwsh test_package_install.ps1 -Manager Scoop|Winget -Work <folder>
#                                 (-Release <folder with the zip and manifests> [-PrepareOnly]
#                                  | -ManifestUrl <URL>)
param(
  [Parameter(Mandatory)] [ValidateSet('Scoop', 'Winget')] [string] $Manager,
  [Parameter(Mandatory)] [string] $Work,
  [string] $Release,
  [string] $ManifestUrl,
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
# window does, not from this process.
function Invoke-NewShell([string] $Command) {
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

function Install-Scoop {
  $installer = Join-Path $Work 'install-scoop.ps1'
  Invoke-WebRequest -Uri $scoopInstallerUrl -OutFile $installer -MaximumRetryCount 5 -RetryIntervalSec 5
  $hash = (Get-FileHash -LiteralPath $installer -Algorithm SHA256).Hash
  if ($hash -ne $scoopInstallerSha256) {
    throw "Scoop's installer has SHA-256 $hash, not $scoopInstallerSha256"
  }
  # Run as a user runs it, in a shell of its own, not inside this script's session and its
  # 'Stop' preference. It refuses an administrator unless told, except where GITHUB_ACTIONS or
  # CI is set: the switch keeps the trial from depending on that exemption. It ends with a
  # status other than 0 only when it gives up.
  & ([Environment]::ProcessPath) -NoProfile -NonInteractive -File $installer -RunAsAdmin | Out-Host
  if ($LASTEXITCODE -ne 0) {
    throw "Scoop's installer gave up (status $LASTEXITCODE)"
  }
  $scoop = Join-Path $env:USERPROFILE 'scoop'
  Invoke-Native git @('-C', (Join-Path $scoop 'apps\scoop\current'), 'checkout', '--quiet',
    '--detach', $scoopRelease) | Out-Host
  $env:Path = (Join-Path $scoop 'shims') + ';' + $env:Path
  # What the user's scoop command runs.
  return Join-Path $scoop 'shims\scoop.ps1'
}

# A copy of the release's manifest whose one change is the zip's URL, pointing at the local
# server: the quillory.json file for Scoop, the winget folder for winget.
function New-LocalManifest {
  [CmdletBinding(SupportsShouldProcess)]
  param([string] $LocalUrl)
  if (-not $PSCmdlet.ShouldProcess($Work, "Write a copy of the $Manager manifest")) {
    return $null
  }
  if ($Manager -eq 'Scoop') {
    $json = Get-Content -LiteralPath (Join-Path $Release 'quillory.json') -Raw | ConvertFrom-Json
    $json.url = $LocalUrl
    $copy = Join-Path $Work 'quillory.json'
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

# The copy is the release's manifest but for its URL, which the local server answers with the
# bytes whose SHA-256 the manifest gives: what the package manager will check.
function Assert-LocalManifest([string] $Copy, [string] $LocalUrl) {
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
    $hash = $original.hash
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
    $installer = Get-ChildItem -LiteralPath $Copy -Filter '*.installer.yaml'
    $hash = [regex]::Match((Get-Content -LiteralPath $installer.FullName -Raw),
      'InstallerSha256: ''([0-9A-Fa-f]{64})''').Groups[1].Value
  }
  # Downloaded while a client that connected first sends nothing: the server must not wait on it.
  $download = Join-Path $Work 'served.zip'
  $silentClient = [System.Net.Sockets.TcpClient]::new()
  try {
    $silentClient.Connect([System.Net.IPAddress]::Loopback, ([uri] $LocalUrl).Port)
    Invoke-WebRequest -Uri $LocalUrl -OutFile $download -TimeoutSec 60
  } finally {
    $silentClient.Dispose()
  }
  $served = (Get-FileHash -LiteralPath $download -Algorithm SHA256).Hash
  if ($served -ne $hash) {
    throw "the local server gives a zip of SHA-256 $served, not the manifest's $hash"
  }
}

New-Item -ItemType Directory -Force -Path $Work | Out-Null
$what = if ($Release) { "from the release's manifest" } else { "from $ManifestUrl" }
$server = $null
try {
  if ($Release) {
    $server = Start-ReleaseServer -Folder $Release
    $manifest = New-LocalManifest $server.Url
    Assert-LocalManifest $manifest $server.Url
    if ($PrepareOnly) {
      Write-Summary ("Prepared: the $Manager manifest served on $($server.Url), its one change " +
        'the URL, the zip downloaded while a client that sent nothing was connected.')
      return
    }
  }

  if ($Manager -eq 'Scoop') {
    $scoop = Install-Scoop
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
  $status = Invoke-NewShell "quillory '$text'; exit `$LASTEXITCODE"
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
