# Dot-sourced before test_release.ps1 runs here: what Windows gives the script and Linux lacks,
# each replaced by the least that keeps the script's own logic real.
Set-StrictMode -Version Latest

# Get-AuthenticodeSignature, which exists only on Windows: answered from osslsigncode and
# openssl. Status 'NotSigned' without a signature; else the signer's certificate, and 'Valid'
# when osslsigncode verifies the signature against the certificate authority named by
# QUILLORY_TEST_SIGNING_CA (the tests' throwaway one), 'NotTrusted' when it does not.
function Get-AuthenticodeSignature {
  # Standing in for the cmdlet, by its name, is this function's purpose.
  [Diagnostics.CodeAnalysis.SuppressMessageAttribute('PSAvoidOverwritingBuiltInCmdlets', '',
    Justification = 'A stand-in for the Windows cmdlet, where PowerShell has none')]
  param([string] $LiteralPath)
  $work = Join-Path ([System.IO.Path]::GetTempPath()) "quillory-signature-$PID"
  New-Item -ItemType Directory -Force -Path $work | Out-Null
  try {
    $signature = Join-Path $work 'signature.pem'
    & osslsigncode extract-signature -pem -in $LiteralPath -out $signature *> $null
    if ($LASTEXITCODE -ne 0) {
      return [pscustomobject] @{ Status = 'NotSigned'; SignerCertificate = $null
                                 StatusMessage = 'The file is not signed.' }
    }
    $certificates = Join-Path $work 'certificates.pem'
    & openssl pkcs7 -in $signature -print_certs -out $certificates
    $collection = [System.Security.Cryptography.X509Certificates.X509Certificate2Collection]::new()
    $collection.ImportFromPemFile($certificates)
    # The signer is the certificate that tools/sign_exe --describe names by its fingerprint.
    $described = & (Join-Path $env:QUILLORY_SOURCE_DIR 'tools/sign_exe') --describe $LiteralPath
    $fingerprint = ($described | Select-String 'Signing certificate SHA-256: (\w+)').Matches[0].Groups[1].Value
    $sha256 = [System.Security.Cryptography.HashAlgorithmName]::SHA256
    $signer = $collection | Where-Object { $_.GetCertHashString($sha256) -eq $fingerprint }
    $verify = & osslsigncode verify -CAfile $env:QUILLORY_TEST_SIGNING_CA -in $LiteralPath 2>&1
    $status = if ($LASTEXITCODE -eq 0) { 'Valid' } else { 'NotTrusted' }
    return [pscustomobject] @{ Status = $status; SignerCertificate = $signer
                               StatusMessage = ($verify | Out-String) }
  } finally {
    Remove-Item -Recurse -Force -LiteralPath $work
  }
}

# Windows PowerShell, which the script asks to read and set the user's keyboard: there is none
# here, and Wine takes the keyboard from LC_MESSAGES, so setting it does nothing and succeeds,
# and reading it gives an en-US image's. With QUILLORY_TEST_KEYBOARD_REFUSED set, setting fails
# with that message, as Windows PowerShell's script reports a failure.
function powershell.exe {
  $command = "$args"
  $global:LASTEXITCODE = 0
  if ($command.Contains('Get-WinUserLanguageList).LanguageTag')) {
    Write-Output 'en-US'
    Write-Output '0409:00000409'
  } elseif ($env:QUILLORY_TEST_KEYBOARD_REFUSED) {
    Write-Output $env:QUILLORY_TEST_KEYBOARD_REFUSED
    $global:LASTEXITCODE = 1
  }
}
