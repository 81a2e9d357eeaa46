# Dot-sourced by test_package_install.ps1: the release server it installs from, Scoop's installer
# and Scoop run as a user's shell runs them.

# Serves a folder's files on the loopback address, and gives the server and its URL (ending in
# a slash, to which a file's name is added): a small HTTP file server on a thread of this
# session, so that the trial needs nothing but PowerShell. It answers GET and HEAD for a file directly in the folder, 404 for anything
# else. It serves one connection at a time, and gives each a few seconds to send its request: a
# client that connects and sends nothing (as winget's Delivery Optimization may, before it falls
# back to its own download) is then closed, and the next one served. A client that fails
# (resets before it is served, say) is warned of and the server goes on: it ends only when
# Stop-ReleaseServer stops its listener, and then gives what it warned of to the log.
function Start-ReleaseServer {
  [CmdletBinding(SupportsShouldProcess)]
  [OutputType([hashtable])]
  param([Parameter(Mandatory)] [string] $Folder)
  if (-not $PSCmdlet.ShouldProcess($Folder, 'Serve on the loopback address')) {
    return $null
  }
  # A port the system chooses, so that two runs on one machine do not meet.
  $listener = [System.Net.Sockets.TcpListener]::new([System.Net.IPAddress]::Loopback, 0)
  $listener.Start()
  $served = (Resolve-Path -LiteralPath $Folder).Path
  # Set before the listener is stopped, so that the failed wait for a client that the stop
  # causes is told from a client's failure.
  $state = [hashtable]::Synchronized(@{ Stopping = $false })
  $job = Start-ThreadJob -ScriptBlock {
    $listener = $using:listener
    $folder = $using:served
    $state = $using:state
    while ($true) {
      # Inside a try: an error outside one would only end this statement, and the loop would
      # spin on it.
      try {
        $client = $listener.AcceptTcpClient()
      } catch {
        if ($state.Stopping) {
          break
        }
        Write-Warning "The release server could not accept a client: $($_.Exception.Message)"
        continue
      }
      try {
        $stream = $client.GetStream()
        $stream.ReadTimeout = 5000
        $stream.WriteTimeout = 5000
        $reader = [System.IO.StreamReader]::new($stream, [System.Text.Encoding]::ASCII, $false,
                                                4096, $true)
        $method, $target, $null = "$($reader.ReadLine())".Split(' ')
        while ($reader.ReadLine()) { }  # the headers, up to the blank line
        $name = [System.Uri]::UnescapeDataString("$target".TrimStart('/'))
        $file = Join-Path $folder $name
        if ($method -notin 'GET', 'HEAD' -or $name -notmatch '^[\w.-]+$' -or
            -not (Test-Path -LiteralPath $file -PathType Leaf)) {
          $header = "HTTP/1.1 404 Not Found`r`nContent-Length: 0`r`nConnection: close`r`n`r`n"
          $body = [byte[]] @()
        } else {
          $body = [System.IO.File]::ReadAllBytes($file)
          $header = "HTTP/1.1 200 OK`r`nContent-Type: application/octet-stream`r`n" +
            "Content-Length: $($body.Length)`r`nConnection: close`r`n`r`n"
        }
        $bytes = [System.Text.Encoding]::ASCII.GetBytes($header)
        $stream.Write($bytes, 0, $bytes.Length)
        if ($method -eq 'GET') {
          $stream.Write($body, 0, $body.Length)
        }
      } catch {
        Write-Warning "The release server could not answer a client: $($_.Exception.Message)"
      } finally {
        $client.Dispose()
      }
    }
  }
  $url = "http://127.0.0.1:$($listener.LocalEndpoint.Port)/"
  return @{ Job = $job; Listener = $listener; State = $state; Url = $url }
}

# Stops the server, waits for it to end, and writes what it warned of, and any error that ended
# it, to the log.
function Stop-ReleaseServer {
  [CmdletBinding(SupportsShouldProcess)]
  param([Parameter(Mandatory)] [hashtable] $Server)
  if (-not $PSCmdlet.ShouldProcess($Server.Url, 'Stop the release server')) {
    return
  }
  $Server.State.Stopping = $true
  $Server.Listener.Stop()
  Wait-Job -Job $Server.Job -Timeout 10 | Out-Null
  $Server.Job | Receive-Job -ErrorAction Continue -WarningAction Continue 2>&1 | Out-Host
  Remove-Job -Job $Server.Job -Force
}

# Scoop, run as a user's shell runs it: in a process of its own, with PowerShell's default
# preferences, not inside this session, whose 'Stop' preference Scoop would inherit (it resets
# strict mode alone) and which would turn any error that Scoop itself goes on after into the
# end of the install. Its output is shown as it comes. When it fails, it throws with its status
# and why, in Scoop's own words: its ERROR lines, else its last two lines.
#   Invoke-Scoop <Scoop's scoop.ps1> <argument>...
function Invoke-Scoop([string] $Scoop, [string[]] $Arguments) {
  $lines = [System.Collections.Generic.List[string]]::new()
  # This PowerShell's own program, found without a command search.
  & ([Environment]::ProcessPath) -NoProfile -NonInteractive -ExecutionPolicy Bypass `
    -File $Scoop @Arguments | ForEach-Object { $lines.Add("$_".Trim()); $_ } | Out-Host
  $status = $LASTEXITCODE
  if ($status -ne 0) {
    $said = @($lines | Where-Object { $_ })
    $errors = @($said | ForEach-Object { if ($_ -match '\bERROR (.+)$') { $Matches[1] } })
    $why = if ($errors) { $errors } else { $said | Select-Object -Last 2 }
    throw "scoop $Arguments ended with status $status$(if ($why) { ": $($why -join ' ')" })"
  }
}

# Scoop's installer, run as a user runs it: in a shell of its own, not inside this session and its
# 'Stop' preference. It refuses an administrator unless told, except where GITHUB_ACTIONS or CI is
# set: the switch keeps the trial from depending on that exemption. It ends with a status other
# than 0 only when it gives up. Where git is missing or its clone fails, it warns and downloads
# zips of Scoop's default branch instead, which hold no git history: then no release of Scoop can
# be checked out, and this says so, rather than leaving git to fail later in its own words.
#   Invoke-ScoopInstaller <the installer's .ps1> <the Scoop folder it installs into>
function Invoke-ScoopInstaller([string] $Installer, [string] $Scoop) {
  & ([Environment]::ProcessPath) -NoProfile -NonInteractive -File $Installer -RunAsAdmin | Out-Host
  if ($LASTEXITCODE -ne 0) {
    throw "Scoop's installer gave up (status $LASTEXITCODE)"
  }
  if (-not (Test-Path -LiteralPath (Join-Path $Scoop 'apps\scoop\current\.git'))) {
    throw ("Scoop's installer fell back to downloading zip files of Scoop's default branch, as it " +
      'does when git is missing or its clone of Scoop fails: they hold no git history, so Scoop ' +
      'cannot be moved to its release')
  }
}
