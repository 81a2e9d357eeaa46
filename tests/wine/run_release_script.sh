#!/usr/bin/env bash
# Runs the release's own Windows test script, tests/windows/test_release.ps1, unchanged, under
# Windows' own PowerShell 7 on Wine (the 64-bit prefix of the caller's environment), as a user on
# Windows runs it: against a release folder laid out as tools/release makes it, with Windows'
# own Get-FileHash, Expand-Archive and Get-AuthenticodeSignature, its test programs run as they
# are. Wine has no Windows PowerShell 5.1 (its powershell.exe is a stub), which the script asks
# to set the keyboard: with "stand-in", release_stand_ins.ps1 stands in for it; with "wine",
# Wine's own is asked. Optionally with one fault planted in the release first. With
# QUILLORY_RELEASE_PROGRAMS naming some of runner-programs.txt's programs, the script runs only
# those, for a test of what the script says of one of them that another test runs whole. Prints
# the script's output, its status, and its job summary.
#   run_release_script.sh <run_in_console.exe> <Windows path of pwsh.exe>
#                         <folder with the zip and .sha256 files> <build tree> <work>
#                         stand-in|wine
#                         [zip-byte | exe-checksum | build-info-certificate
#                          | changed-after-signing <exe changed after signing>]
set -euo pipefail
console=$1 pwsh=$2 built_release=$3 build_tree=$4 work=$5 windows_powershell=$6 plant=${7:-}
changed_exe=${8:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/wine/windows_powershell.sh
. "$(dirname "$0")/windows_powershell.sh"

rm -rf "$work"
release=$work/release
mkdir -p "$release"
cp "$built_release"/Quillory-*-win32.zip "$built_release"/Quillory-*-win32.zip.sha256 \
   "$built_release/quillory.exe.sha256" "$release/"
cmake --install "$build_tree" --component windows_tests --prefix "$release/windows-tests" >/dev/null
if [ -n "${QUILLORY_RELEASE_PROGRAMS:-}" ]; then
  programs=$release/windows-tests/runner-programs.txt
  grep -E "^(${QUILLORY_RELEASE_PROGRAMS// /|}) " "$programs" >"$programs.narrowed"
  mv "$programs.narrowed" "$programs"
  echo "Running only: $(cut -d' ' -f1 "$programs" | tr '\n' ' ')"
fi

zip=$(ls "$release"/Quillory-*-win32.zip)
# Unpacks the zip, lets the command given change the files, packs them again and makes every
# checksum anew, so that only what the command changed can tell.
repack() {
  local files=$work/repack
  mkdir -p "$files"
  (cd "$files" && cmake -E tar xf "$zip")
  "$@" "$files"
  rm "$zip"
  (cd "$files" && cmake -E tar cf "$zip" --format=zip BUILD-INFO.txt LICENSE README.md quillory.exe)
  (cd "$release" && sha256sum "$(basename "$zip")" >"$(basename "$zip").sha256")
}
other_certificate() {
  sed -i "s/^\(Signing certificate SHA-256: \).*\(\r\)$/\1$(printf 'f%.0s' {1..64})\2/" \
    "$1/BUILD-INFO.txt"
}
exe_changed_after_signing() {
  cp "$changed_exe" "$1/quillory.exe"
  local hash
  hash=$(sha256sum "$1/quillory.exe" | cut -d' ' -f1)
  sed -i "s/^\(quillory\.exe SHA-256: \)[0-9a-f]*\(\r\)$/\1$hash\2/" "$1/BUILD-INFO.txt"
  printf '%s  quillory.exe\n' "$hash" >"$release/quillory.exe.sha256"
}
case "$plant" in
  "") ;;
  zip-byte)
    printf '\x00' | dd of="$zip" bs=1 seek=100 conv=notrunc 2>/dev/null ;;
  exe-checksum)
    printf '%s  quillory.exe\n' "$(printf '0%.0s' {1..64})" >"$release/quillory.exe.sha256" ;;
  # Another certificate's fingerprint in the build info.
  build-info-certificate) repack other_certificate ;;
  # A signed exe changed after signing, with its checksums and build info made to match: only
  # the signature can tell.
  changed-after-signing) repack exe_changed_after_signing ;;
  *) echo "no such fault to plant: $plant" >&2; exit 2 ;;
esac

stand_ins=""
[ "$windows_powershell" != stand-in ] ||
  stand_ins=". '$(windows_path "$source_dir/tests/wine/release_stand_ins.ps1")'"
cat >"$work/run.ps1" <<SCRIPT
\$ErrorActionPreference = 'Stop'
$stand_ins
try {
  & '$(windows_path "$release/windows-tests/test_release.ps1")' -Release '$(windows_path "$release")' \`
    -Tests '$(windows_path "$release/windows-tests")' -Work '$(windows_path "$work/work")' \`
    -Reports '$(windows_path "$work/reports")' -Shells Present
} catch {
  # The script's own message, unwrapped.
  Write-Output "test_release.ps1 failed: \$(\$_.Exception.Message)"
  exit 1
}
SCRIPT
run_windows_powershell_with_summary test_release.ps1 "$work" "$console" "$pwsh" "$work/run.ps1"
