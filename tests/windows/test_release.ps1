#Requires -Version 7.2
# 7.2 and later leave a native program's standard error, which the probe's run below takes in,
# to the program: earlier ones turn each of its lines into an error that 'Stop' throws on.

# Tests a release on Windows as a user gets it: checks the archive's and the exe's SHA-256 with
# Windows' own Get-FileHash, that the archive holds its four files and nothing else, unpacks it
# with Expand-Archive, holds BUILD-INFO.txt to the form the build writes (its version the zip's,
# its source commit GITHUB_SHA where that is set), checks the exe's signature (or that it has
# none) against the build info with Get-AuthenticodeSignature, then runs the
# test programs, built with the exe by the same toolchain, against the unpacked exe, in the
# order and the ways that runner-programs.txt beside this script lists: the test support's own
# tests, the end-to-end suite with the image's keyboard and then with a Russian keyboard, which
# this script sets and then sets back (reported as not run, with a warning that says why, where
# it could not be set or the runner cannot give a new program that keyboard), the README's
# quoting table in cmd.exe, batch files, PowerShell 7 and Windows PowerShell 5.1, and the
# out-of-memory probe. Ends with status 1 at the first failure; GoogleTest's XML reports go to
# -Reports. The job summary says what was signed and what was not run.
# -Shells Present requires of the quoting table only the shells that are there (under Wine,
# which has no Windows PowerShell); the default, Every, requires all four.
#   pwsh test_release.ps1 -Release <folder with the zip and both .sha256 files>
#                         -Tests <folder with the test programs> -Work <empty folder> -Reports <folder>
#                         [-Shells Every|Present]
param(
  [Parameter(Mandatory)] [string] $Release,
  [Parameter(Mandatory)] [string] $Tests,
  [Parameter(Mandatory)] [string] $Work,
  [Parameter(Mandatory)] [string] $Reports,
  [ValidateSet('Every', 'Present')] [string] $Shells = 'Every'
)
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot 'job_summary.ps1')

# A checksum file holds one line as sha256sum writes it and `sha256sum -c` reads it: the SHA-256
# in lowercase, two spaces, the name of the file it vouches for (its own name less .sha256), a
# line feed. Any other is refused, naming the file and what it holds: a user on Linux could not
# check the download with it.
function Get-RecordedHash([string] $ChecksumFile) {
  $vouchedFor = [IO.Path]::GetFileNameWithoutExtension($ChecksumFile)
  $text = [IO.File]::ReadAllText($ChecksumFile)
  if (-not ($text -cmatch '\A([0-9a-f]{64})  ([^\r\n]+)\n\z') -or $Matches[2] -cne $vouchedFor) {
    $shown = $text.Replace("`r", '\r').Replace("`n", '\n')
    throw "$ChecksumFile holds `"$shown`", not one line `"<SHA-256 in lowercase>  $vouchedFor`" " +
      'and a line feed, as sha256sum -c reads it'
  }
  return $Matches[1]
}

function Assert-Hash([string] $File, [string] $Expected, [string] $Source) {
  $actual = (Get-FileHash -LiteralPath $File -Algorithm SHA256).Hash
  # PowerShell compares strings without regard to case: Get-FileHash writes upper case.
  if ($actual -ne $Expected) {
    throw "$File has SHA-256 $actual, not $Expected as $Source says"
  }
  Write-Output "${File}: SHA-256 $actual, as $Source says"
}

$zips = @(Get-ChildItem -LiteralPath $Release | Where-Object Name -Like 'Quillory-*-win32.zip')
if ($zips.Count -ne 1) {
  throw "$Release holds $($zips.Count) release archives, not one"
}
$zip = $zips[0].FullName
Assert-Hash -File $zip -Expected (Get-RecordedHash "$zip.sha256") -Source "$zip.sha256"

# The zip holds the four files the build packs, at its top, named as they are, and nothing else:
# a folder, a file more or fewer, a name in another case or with a path is refused before
# anything is unpacked. The archive check holds the zip of the build's own packing to the same;
# this holds the zip that is published, which tools/pack_release packs again.
$packed = @('BUILD-INFO.txt', 'LICENSE', 'README.md', 'quillory.exe') | Sort-Object -CaseSensitive
Add-Type -AssemblyName System.IO.Compression.FileSystem
$archive = [IO.Compression.ZipFile]::OpenRead($zip)
try {
  $members = @($archive.Entries | ForEach-Object FullName | Sort-Object -CaseSensitive)
} finally {
  $archive.Dispose()
}
if (($members -join '|') -cne ($packed -join '|')) {
  throw "$zip holds $(($members | ForEach-Object { "'$_'" }) -join ', '), not exactly " +
    'BUILD-INFO.txt, LICENSE, README.md and quillory.exe'
}

$unpacked = Join-Path $Work 'unpacked'
Expand-Archive -LiteralPath $zip -DestinationPath $unpacked
$exe = Join-Path $unpacked 'quillory.exe'
$exeChecksum = Join-Path $Release 'quillory.exe.sha256'
Assert-Hash -File $exe -Expected (Get-RecordedHash $exeChecksum) -Source $exeChecksum

# BUILD-INFO.txt as cmake/stage_release.cmake writes it: these lines in this order, each once,
# with Windows line ends, the signature's line or two as the exe was signed, then one line per
# Debian package. Gives what it says; refuses any other form, naming the line.
function Read-BuildInfo([string] $File) {
  $text = [IO.File]::ReadAllText($File)
  if (-not $text.EndsWith("`r`n") -or ($text.Replace("`r`n", '') -match "[`r`n]")) {
    throw "BUILD-INFO.txt does not end each line with a carriage return and a line feed, as the build writes it"
  }
  $lines = $text.Substring(0, $text.Length - 2) -split "`r`n"
  $form = @(
    @('Quillory <version>', '^Quillory (?<version>\S+)$'),
    @('quillory.exe SHA-256: <SHA-256>', '^quillory\.exe SHA-256: (?<exe>[0-9a-f]{64})$'),
    @('quillory.exe as built, SHA-256: <SHA-256>', '^quillory\.exe as built, SHA-256: [0-9a-f]{64}$'),
    @('Not signed, or Signed by: <subject>', '^(?:Not signed|Signed by: (?<signer>.+))$'),
    @('Signing certificate SHA-256: <SHA-256>', '^Signing certificate SHA-256: (?<certificate>[0-9a-f]{64})$'),
    @('Source commit: <commit>', '^Source commit: (?<commit>.+)$'),
    @('Built on <system> by these Debian packages:', '^Built on .+ by these Debian packages:$'))
  $info = @{}
  $index = 0
  foreach ($line in $form) {
    $said, $pattern = $line
    # The certificate's line follows a signer's alone.
    if ($said.StartsWith('Signing certificate') -and -not $info['signer']) {
      continue
    }
    $found = if ($index -lt $lines.Count) { "`"$($lines[$index])`"" } else { 'missing' }
    if ($index -ge $lines.Count -or $lines[$index] -cnotmatch $pattern) {
      throw "BUILD-INFO.txt line $($index + 1) is $found, where the build writes `"$said`""
    }
    foreach ($name in $Matches.Keys | Where-Object { $_ -is [string] }) {
      $info[$name] = $Matches[$name]
    }
    $index += 1
  }
  if ($index -ge $lines.Count) {
    throw "BUILD-INFO.txt names no Debian package after line $index"
  }
  for (; $index -lt $lines.Count; $index += 1) {
    if ($lines[$index] -cnotmatch '^  [^ ]+ [^ ]+$') {
      throw "BUILD-INFO.txt line $($index + 1) is `"$($lines[$index])`", where the build writes `"  <package> <version>`""
    }
  }
  return $info
}
$buildInfo = Read-BuildInfo (Join-Path $unpacked 'BUILD-INFO.txt')
$zipVersion = [regex]::Match([IO.Path]::GetFileName($zip), '^Quillory-(.+)-win32\.zip$').Groups[1].Value
if ($buildInfo['version'] -cne $zipVersion) {
  throw "BUILD-INFO.txt is for Quillory $($buildInfo['version']), not $zipVersion as the zip's name says"
}
# The commit this run tests, where GitHub gives it: the Linux job built the release from it.
if ($env:GITHUB_SHA) {
  if ($buildInfo['commit'] -cne $env:GITHUB_SHA) {
    throw "BUILD-INFO.txt names the source commit `"$($buildInfo['commit'])`", not $env:GITHUB_SHA, the commit this run tests (GITHUB_SHA)"
  }
} else {
  Write-Output 'Not checked: the source commit that BUILD-INFO.txt names, as GITHUB_SHA is not set (GitHub''s jobs set it).'
}
Assert-Hash -File $exe -Expected $buildInfo['exe'] -Source 'BUILD-INFO.txt'

# Signed by the certificate the build info names, and valid: the certificates a release is signed
# with are ones Windows trusts. Or not signed, as the build info says.
$signature = Get-AuthenticodeSignature -LiteralPath $exe
if ($buildInfo['certificate']) {
  # The signature first: one that does not hold (an exe changed after signing) may name no signer.
  if ($signature.Status -ne 'Valid') {
    throw "quillory.exe's signature is $($signature.Status): $($signature.StatusMessage)"
  }
  $sha256 = [System.Security.Cryptography.HashAlgorithmName]::SHA256
  $actual = if ($signature.SignerCertificate) {
    $signature.SignerCertificate.GetCertHashString($sha256)
  } else {
    'none'
  }
  if ($actual -ne $buildInfo['certificate']) {
    throw "quillory.exe is signed by certificate $actual, not $($buildInfo['certificate']) as BUILD-INFO.txt says"
  }
  # Wine checks the signature and the hash it signs, but not the certificate's chain: there a
  # certificate Windows would not trust is valid too.
  $trust = if (Test-Path -LiteralPath 'HKLM:\Software\Wine') {
    ' (under Wine, which checks the signature and its hash, not trust)'
  } else {
    ''
  }
  Write-Summary "Signed: quillory.exe by $($signature.SignerCertificate.Subject), valid$trust."
} elseif ($signature.Status -ne 'NotSigned') {
  throw "BUILD-INFO.txt says quillory.exe is not signed, but its signature is $($signature.Status)"
} else {
  Write-Summary 'Not signed: quillory.exe, as BUILD-INFO.txt says.'
}

New-Item -ItemType Directory -Force -Path $Reports | Out-Null
# Runs a suite, its output to the log, and gives its XML report.
function Invoke-Suite([string] $Name, [string[]] $Arguments) {
  $report = Join-Path $Reports "$Name-$($script:run).xml"
  & (Join-Path $Tests "$Name.exe") --gtest_color=no "--gtest_output=xml:$report" @Arguments |
    Out-Host
  if ($LASTEXITCODE -ne 0) {
    throw "$Name $Arguments failed (status $LASTEXITCODE)"
  }
  $script:run += 1
  return [xml] (Get-Content -LiteralPath $report -Raw)
}

# Windows PowerShell's International module, which sets the user's languages and input method,
# run as a script there. Gives whether it succeeded and its output, or the failure's message as
# plain text: the script catches its own errors, so nothing comes back as CLIXML.
function Invoke-InternationalScript([string] $Script) {
  $command = "`$ErrorActionPreference = 'Stop'; try { $Script } " +
    "catch { Write-Output `$_.Exception.Message; exit 1 }"
  # Windows PowerShell finds its own modules only without this shell's module path, which would
  # give it PowerShell 7's.
  $modulePath = $env:PSModulePath
  try {
    $env:PSModulePath = $null
    $output = (& powershell.exe -NoProfile -NonInteractive -Command $command | Out-String).Trim()
    $status = $LASTEXITCODE
  } catch {
    # One line, for the summary.
    return [pscustomobject] @{ Succeeded = $false; Output = "$_" -replace '\s*\r?\n\s*', ' ' }
  } finally {
    $env:PSModulePath = $modulePath
  }
  if ($status -ne 0) {
    return [pscustomobject] @{ Succeeded = $false; Output = "$output (status $status)" }
  }
  return [pscustomobject] @{ Succeeded = $true; Output = $output }
}

# The user's keyboard as the image has it: the language list, and the input method a new program
# gets (the override, else the first language's first input method); or, when it cannot be read,
# the problem.
function Get-UserKeyboard {
  $read = Invoke-InternationalScript ("(Get-WinUserLanguageList).LanguageTag -join ','; " +
    "`$tip = (Get-WinDefaultInputMethodOverride).InputMethodTip; " +
    "if (-not `$tip) { `$tip = (Get-WinUserLanguageList)[0].InputMethodTips[0] }; `$tip")
  $lines = @($read.Output -split "`r?`n")
  $problem = if (-not $read.Succeeded) {
    $read.Output
  } elseif ($lines.Count -ne 2 -or -not $lines[0] -or -not $lines[1]) {
    "Windows PowerShell gave no language list and input method, but '$($read.Output)'"
  }
  if ($problem) {
    return [pscustomobject] @{ Languages = $null; InputTip = $null; Problem = $problem }
  }
  return [pscustomobject] @{ Languages = $lines[0]; InputTip = $lines[1]; Problem = $null }
}

# Sets the user's languages (tags joined by commas) and default input method, as a user does in
# Settings. Gives the failure's message, or nothing.
function Set-UserKeyboard {
  [CmdletBinding(SupportsShouldProcess)]
  [OutputType([string])]
  param([string] $Languages, [string] $InputTip)
  if (-not $PSCmdlet.ShouldProcess("languages $Languages, input method $InputTip", 'Set')) {
    return 'not set (-WhatIf)'
  }
  $set = Invoke-InternationalScript ("Set-WinUserLanguageList -LanguageList ('$Languages' -split ',') " +
    "-Force; Set-WinDefaultInputMethodOverride -InputTip '$InputTip'")
  if (-not $set.Succeeded) {
    return $set.Output
  }
  return $null
}

# The end-to-end suite with the image's own keyboard, then again for a user whose keyboard's
# language is not the system's (Russian on en-US images): Windows would label unlabelled text
# with the keyboard's language, and the image's keyboard is the system's language, so only the
# second run fails an exe that does not label its text. The Russian keyboard is added to the
# user's languages and made the default, as a user who types Russian would, and the image's
# keyboard is set back after the run, for what follows. A runner may not give a new program that
# keyboard, however it is set: then the suite reports every test as skipped, that run counts as
# not run, and the leg says that labelling was not tested, and why.
function Invoke-SuiteWithEachKeyboard([string] $Name) {
  Invoke-Suite $Name @($exe) | Out-Null
  $imageKeyboard = Get-UserKeyboard
  $keyboardProblem = $imageKeyboard.Problem
  if (-not $keyboardProblem) {
    $keyboardProblem = Set-UserKeyboard -Languages "$($imageKeyboard.Languages),ru-RU" -InputTip '0419:00000419'
  }
  if ($keyboardProblem) {
    $couldNotSet = "Could not set the keyboard: $keyboardProblem"
    Write-Summary $couldNotSet
    Write-Annotation -Kind warning -Title 'Keyboard not set' -Message $couldNotSet
  }
  try {
    $keyboardRun = Invoke-Suite $Name @('--only-with-input-language=0419', $exe)
  } finally {
    if (-not $imageKeyboard.Problem) {
      $restoreProblem = Set-UserKeyboard -Languages $imageKeyboard.Languages -InputTip $imageKeyboard.InputTip
      if ($restoreProblem) {
        Write-Summary "Could not set the image's keyboard back: $restoreProblem"
      }
    }
  }
  $suites = @($keyboardRun.testsuites.testsuite)
  $skipped = ($suites | ForEach-Object { [int] $_.skipped } | Measure-Object -Sum).Sum
  if ($skipped -eq [int] $keyboardRun.testsuites.tests) {
    $why = if ($keyboardProblem) {
      'as the keyboard could not be set'
    } else {
      'as this runner gave a new program another keyboard'
    }
    $notTested = "Not run: the end-to-end suite with a Russian keyboard (0419), $why. So the " +
      'text''s language label (CF_LOCALE) was not tested here: with the image''s keyboard, an ' +
      'exe without it passes too.'
    Write-Summary $notTested
    # A warning annotation on the run's page, beside the summary.
    Write-Annotation -Kind warning -Title 'Labelling not tested' -Message $notTested
  } else {
    Write-Summary 'Passed: the end-to-end suite with a Russian keyboard (0419).'
  }
}

# The programs this script runs, and how, in that order, as the build installed them beside it
# (the Windows tests' CMake list): "<program> <how>" a line. The test support's own promises
# come first (a hung run ends within its limit, a busy clipboard names its holder), so that a
# suite's failure after them can be read as it says.
$script:run = 1
# Its lines but blank ones and comments.
$programs = Get-Content -LiteralPath (Join-Path $PSScriptRoot 'runner-programs.txt') |
  Where-Object { $_ -and -not $_.StartsWith('#') }
foreach ($line in $programs) {
  $name, $how = $line.Split(' ')
  switch ($how) {
    # A suite of the test support's own, which needs no exe.
    'support' { Invoke-Suite $name @() | Out-Null }
    'suite-with-keyboards' { Invoke-SuiteWithEachKeyboard $name }
    # The README's quoting table as the zip ships it, every cell in its own shell; none may be
    # missing.
    'quoting-table' {
      $shellOption = if ($Shells -eq 'Every') { @('--every-shell') } else { @() }
      Invoke-Suite $name (@("--readme=$(Join-Path $unpacked 'README.md')") + $shellOption +
        @($exe)) | Out-Null
    }
    # Memory too short to copy the argument: status 0 and no output at all.
    'quiet-probe' {
      foreach ($shortage in 'allocation', 'length') {
        $output = & (Join-Path $Tests "$name.exe") $shortage 2>&1 | Out-String
        if ($LASTEXITCODE -ne 0 -or $output.Length -ne 0) {
          throw "$name $shortage ended with status $LASTEXITCODE and output '$output'"
        }
        Write-Output "$name ${shortage}: status 0, no output"
      }
    }
    # Run by another program of the list.
    'helper' { }
    default { throw "runner-programs.txt: no way '$how' to run $name" }
  }
}
