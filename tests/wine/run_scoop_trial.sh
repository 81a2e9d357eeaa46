#!/usr/bin/env bash
# Runs the Scoop install trial, tests/windows/test_package_install.ps1, unchanged, from the
# windows-tests folder as a release carries it, under Windows' PowerShell 7 on Wine (the 64-bit
# prefix of the caller's environment), with the real Scoop from the folder given instead of its
# installer's download: the release served on the loopback address, installed by its manifest's
# URL there, quillory run by name through Scoop's shim, the clipboard read back, and uninstalled.
# A fault a user could meet may be planted in the release first: the zip changed after its
# manifest was written (zip-changed), a manifest whose bin names a file the zip lacks
# (bin-missing), a server that serves the manifest and not the zip (zip-not-served). Prints the
# trial's output, its status and its job summary.
# Scoop's folder is QUILLORY_SCOOP's, read as the trial runs; without it the trial is skipped
# (status 77), saying how to give it.
#   run_scoop_trial.sh <run_in_console.exe> <Windows path of pwsh.exe> <folder with the zip>
#                      <folder with the manifests> <build tree> <work> [fault]
set -euo pipefail
console=$1 pwsh=$2 zip_folder=$3 manifests=$4 build_tree=$5 work=$6 fault=${7:-}
scoop=${QUILLORY_SCOOP:-}
if [ -z "$scoop" ] || [ ! -f "$scoop/bin/scoop.ps1" ]; then
  echo "Skipped: the real Scoop is needed. Set QUILLORY_SCOOP to a folder of Scoop's own code," \
       "as its release v0.5.3 has it (.ci/run gives ../shared/scoop/v0.5.3 where it is there)."
  exit 77
fi
# shellcheck source=tests/wine/windows_powershell.sh
. "$(dirname "$0")/windows_powershell.sh"
rm -rf "$work"
lay_out_release "$zip_folder" "$manifests" "$build_tree" "$work/release"
# Writable, as the clone that Scoop's installer makes is: Scoop removes what it copied from it.
cp -r "$scoop" "$work/scoop"
chmod -R u+w "$work/scoop"
case "$fault" in
  "") ;;
  zip-changed) printf 'changed after its manifest was written' >>"$work"/release/Quillory-*-win32.zip ;;
  bin-missing) sed -i 's/"bin": *"[^"]*"/"bin": "missing.exe"/' "$work/release/quillory.json"
               grep -q '"bin": "missing.exe"' "$work/release/quillory.json" ;;
  zip-not-served) rm "$work"/release/Quillory-*-win32.zip ;;
  *) echo "no such fault to plant: $fault" >&2; exit 2 ;;
esac
# Two settings that Wine needs and a Windows user does not, made here and never on the runners:
# Wine 8 makes no junctions ("Request not supported"), so Scoop is told to make none and to shim
# the version's own folder; and a Windows user has a user Path, which Scoop adds its shims to,
# where a new Wine prefix has none.
cat >"$work/run.ps1" <<SCRIPT
\$ErrorActionPreference = 'Stop'
\$config = Join-Path \$env:USERPROFILE '.config\\scoop'
New-Item -ItemType Directory -Force -Path \$config | Out-Null
Set-Content -LiteralPath (Join-Path \$config 'config.json') -Value '{ "no_junction": true }'
[Environment]::SetEnvironmentVariable('Path',
  (Join-Path \$env:USERPROFILE 'AppData\\Local\\Microsoft\\WindowsApps'), 'User')
& '$(windows_path "$work/release/windows-tests/test_package_install.ps1")' -Manager Scoop \`
  -Release '$(windows_path "$work/release")' -Work '$(windows_path "$work/trial")' \`
  -ScoopFrom '$(windows_path "$work/scoop")'
exit \$LASTEXITCODE
SCRIPT
run_windows_powershell_with_summary test_package_install.ps1 "$work" "$console" "$pwsh" "$work/run.ps1"
