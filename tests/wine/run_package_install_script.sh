#!/usr/bin/env bash
# Runs what tests/windows/test_package_install.ps1 can run here, from the windows-tests folder as
# a release carries it, under Windows' PowerShell 7 on Wine (the 64-bit prefix of the caller's
# environment): for Scoop and for winget, the release served on the loopback address and the
# manifest copy whose one change is its URL, checked against the original, and a download from
# the server (-PrepareOnly); tests/wine/run_scoop_trial.sh installs with the real Scoop, and
# winget's install only Windows has.
# Prints each run's output and status.
#   run_package_install_script.sh <run_in_console.exe> <Windows path of pwsh.exe>
#                                 <folder with the zip> <folder with the manifests> <build tree>
#                                 <work>
set -euo pipefail
console=$1 pwsh=$2 zip_folder=$3 manifests=$4 build_tree=$5 work=$6
# shellcheck source=tests/wine/windows_powershell.sh
. "$(dirname "$0")/windows_powershell.sh"
rm -rf "$work"
lay_out_release "$zip_folder" "$manifests" "$build_tree" "$work/release"
for manager in Scoop Winget; do
  status=0
  run_windows_powershell "$console" "$pwsh" "$work/release/windows-tests/test_package_install.ps1" \
    -Manager "$manager" -Release "$(windows_path "$work/release")" \
    -Work "$(windows_path "$work/$manager")" -PrepareOnly || status=$?
  echo "$manager: test_package_install.ps1 -PrepareOnly ended with status $status"
done
