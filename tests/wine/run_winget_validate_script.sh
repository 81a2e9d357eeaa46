#!/usr/bin/env bash
# Runs the release's winget step, tests/windows/validate_winget_manifests.ps1, unchanged, from the
# windows-tests folder as a release carries it, under Windows' PowerShell 7 on Wine (the 64-bit prefix of the caller's environment), against the
# winget of tests/wine/winget_stand_ins.ps1 at the version given (or FailsToStart), with GH_TOKEN
# set as the workflow step sets it: on the manifests as they are, with one file's PackageVersion
# changed in a copy ("inconsistent"), or with an update that never returns and a bound of 5 s
# ("update-never-returns"). Prints the script's output, its status and its job summary.
#   run_winget_validate_script.sh <run_in_console.exe> <Windows path of pwsh.exe>
#                                 <folder with the winget manifests> <build tree> <work>
#                                 <winget version> [inconsistent | update-never-returns]
set -euo pipefail
console=$1 pwsh=$2 manifests=$3 build_tree=$4 work=$5 winget_version=$6 plant=${7:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/wine/windows_powershell.sh
. "$(dirname "$0")/windows_powershell.sh"
rm -rf "$work"
mkdir -p "$work"
cp -r "$manifests" "$work/winget"
cmake --install "$build_tree" --component windows_tests --prefix "$work/windows-tests" >/dev/null
update=Returns bound=()
case "$plant" in
  "") ;;
  inconsistent) sed -i "s/^PackageVersion: .*/PackageVersion: '0.0.1'/" "$work"/winget/*.locale.*.yaml ;;
  update-never-returns) update=NeverReturns bound=(-UpdateTimeoutSeconds 5) ;;
  *) echo "no such fault to plant: $plant" >&2; exit 2 ;;
esac
script=$work/windows-tests/validate_winget_manifests.ps1
module_version=$(sed -n "s/^\$clientModuleVersion = '\(.*\)'\$/\1/p" "$script")
cat >"$work/run.ps1" <<SCRIPT
\$ErrorActionPreference = 'Stop'
\$env:GH_TOKEN = 'the-step-token'
. '$(windows_path "$source_dir/tests/wine/winget_stand_ins.ps1")' -Version '$winget_version' \`
  -ModuleVersion '$module_version' -Work '$(windows_path "$work")' -Update $update
& '$(windows_path "$script")' -Manifests '$(windows_path "$work/winget")' ${bound[*]}
exit \$LASTEXITCODE
SCRIPT
run_windows_powershell_with_summary validate_winget_manifests.ps1 "$work" "$console" "$pwsh" "$work/run.ps1"
