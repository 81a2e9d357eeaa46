#!/usr/bin/env bash
# Runs the release's own Windows test script, tests/windows/test_release.ps1, unchanged, under
# PowerShell here: against a release folder laid out as tools/release makes it (the zip, both
# .sha256 files, windows-tests/), its test programs started under Wine through wrappers of the
# same names, and with the stand-ins of release_stand_ins.ps1. Optionally with one fault planted
# in the release first. Prints the script's output, its status, and its job summary. Without
# PowerShell it runs nothing and exits 77 (skipped).
#   run_release_script.sh <pwsh or none> <folder with the zip and .sha256 files> <build tree>
#                         <work> <CA certificate or none>
#                         [zip-byte | exe-checksum | build-info-certificate | keyboard-refused]
set -euo pipefail
pwsh=$1 built_release=$2 build_tree=$3 work=$4 ca=$5 plant=${6:-}
[ "$ca" != none ] || ca=""
if [ "$pwsh" = none ]; then
  echo "Not run: PowerShell is needed (tools/setup installs it where the .NET SDK is)."
  exit 77
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
release=$work/release
mkdir -p "$release" "$work/programs"
cp "$built_release"/Quillory-*-win32.zip "$built_release"/Quillory-*-win32.zip.sha256 \
   "$built_release/quillory.exe.sha256" "$release/"
cmake --install "$build_tree" --component windows_tests --prefix "$release/windows-tests" >/dev/null

# Each test program by its name, as a script that starts the real one under Wine, its Linux paths
# given as the Windows paths Wine maps them to (Z: is the root).
for program in "$release/windows-tests"/*.exe; do
  cat >"$work/programs/$(basename "$program")" <<WRAPPER
#!/usr/bin/env bash
for argument; do
  shift
  case "\$argument" in
    /*) argument="Z:\${argument//\\//\\\\}" ;;
    --*=/*|--gtest_output=xml:/*)
      path=\${argument#*[=:]}
      path=\${path#xml:}
      argument="\${argument%"\$path"}Z:\${path//\\//\\\\}" ;;
  esac
  set -- "\$@" "\$argument"
done
exec wine "$program" "\$@"
WRAPPER
  chmod +x "$work/programs/$(basename "$program")"
done

zip=$(ls "$release"/Quillory-*-win32.zip)
case "$plant" in
  "") ;;
  zip-byte)
    printf '\x00' | dd of="$zip" bs=1 seek=100 conv=notrunc 2>/dev/null ;;
  exe-checksum)
    printf '%s  quillory.exe\n' "$(printf '0%.0s' {1..64})" >"$release/quillory.exe.sha256" ;;
  build-info-certificate)
    # Another certificate's fingerprint in the build info, the zip and its checksum made anew
    # to match, so that only the signature check can tell.
    repack=$work/repack
    mkdir -p "$repack"
    (cd "$repack" && cmake -E tar xf "$zip")
    sed -i "s/^\(Signing certificate SHA-256: \).*\(\r\)$/\1$(printf 'f%.0s' {1..64})\2/" \
      "$repack/BUILD-INFO.txt"
    rm "$zip"
    (cd "$repack" &&
       cmake -E tar cf "$zip" --format=zip BUILD-INFO.txt LICENSE README.md quillory.exe)
    (cd "$release" && sha256sum "$(basename "$zip")" >"$(basename "$zip").sha256") ;;
  keyboard-refused)
    # Windows PowerShell refuses to set the keyboard, as a runner's policy might.
    export QUILLORY_TEST_KEYBOARD_REFUSED="Access is denied." ;;
  *) echo "no such fault to plant: $plant" >&2; exit 2 ;;
esac

summary=$work/summary.md
: >"$summary"
status=0
GITHUB_STEP_SUMMARY=$summary QUILLORY_TEST_SIGNING_CA=$ca QUILLORY_SOURCE_DIR=$source_dir \
  POWERSHELL_TELEMETRY_OPTOUT=1 "$pwsh" -NoProfile -NonInteractive -Command "
    \$ErrorActionPreference = 'Stop'
    . '$source_dir/tests/powershell/release_stand_ins.ps1'
    try {
      & '$release/windows-tests/test_release.ps1' -Release '$release' -Tests '$work/programs' \`
        -Work '$work/work' -Reports '$work/reports' -Shells Present
    } catch {
      # The script's own message, unwrapped and uncoloured.
      Write-Output \"test_release.ps1 failed: \$(\$_.Exception.Message)\"
      exit 1
    }" </dev/null || status=$?
echo "test_release.ps1 ended with status $status"
echo "Job summary:"
cat "$summary"
