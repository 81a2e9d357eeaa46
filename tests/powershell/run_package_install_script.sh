#!/usr/bin/env bash
# Runs what tests/windows/test_package_install.ps1 can run here, under PowerShell: for Scoop and
# for winget, the release served on the loopback address and the manifest copy whose one change
# is its URL, checked against the original and against the zip the server gives (-PrepareOnly);
# installing needs Scoop or winget, which only Windows has. Prints each run's output and status.
# Without PowerShell it runs nothing and exits 77 (skipped).
#   run_package_install_script.sh <pwsh or none> <folder with the zip> <folder with the manifests>
#                                 <work>
set -euo pipefail
pwsh=$1 zip_folder=$2 manifests=$3 work=$4
if [ "$pwsh" = none ]; then
  echo "Not run: PowerShell is needed (tools/setup installs it where the .NET SDK is)."
  exit 77
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/release"
cp "$zip_folder"/Quillory-*-win32.zip "$zip_folder"/Quillory-*-win32.zip.sha256 "$work/release/"
cp -r "$manifests"/quillory.json "$manifests"/winget "$work/release/"
for manager in Scoop Winget; do
  status=0
  POWERSHELL_TELEMETRY_OPTOUT=1 "$pwsh" -NoProfile -NonInteractive \
    -File "$source_dir/tests/windows/test_package_install.ps1" -Manager "$manager" \
    -Release "$work/release" -Work "$work/$manager" -PrepareOnly </dev/null 2>&1 || status=$?
  echo "$manager: test_package_install.ps1 -PrepareOnly ended with status $status"
done
