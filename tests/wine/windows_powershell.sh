# shellcheck shell=bash
# Sourced by the scripts that run the release's Windows scripts under Windows' PowerShell 7 on
# Wine, in the 64-bit prefix of the caller's environment.

# A release folder as the install trials take it: the zip, its checksum, the manifests and the
# windows-tests folder the build installs.
#   lay_out_release <folder with the zip> <folder with the manifests> <build tree> <folder>
lay_out_release() {
  mkdir -p "$4"
  cp "$1"/Quillory-*-win32.zip "$1"/Quillory-*-win32.zip.sha256 "$4/"
  cp -r "$2"/quillory.json "$2"/winget "$4/"
  cmake --install "$3" --component windows_tests --prefix "$4/windows-tests" >/dev/null
}

# The Windows path that Wine maps a Linux path to (Z: is the root).
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }

# Runs a script file under Windows' PowerShell, as a user's script runs, with a console of its
# own (run_in_console.exe), both streams to this script's output, which is never a pipe here: a
# Wine service started late would hold a pipe open (tests/wine/wine64_prefix.sh, which leaves
# out Wine's own note). Gives the script's status.
#   run_windows_powershell <run_in_console.exe> <Windows path of pwsh.exe> <script> [argument...]
run_windows_powershell() {
  local console=$1 pwsh=$2 script=$3
  shift 3
  wine "$console" "$pwsh" -NoProfile -NonInteractive -ExecutionPolicy Bypass \
    -File "$(windows_path "$script")" "$@" </dev/null 2>&1
}

# Runs a script as run_windows_powershell does, with a job summary of its own (summary.md in the
# work folder), then prints "<name> ended with status <status>", "Job summary:" and the summary,
# which the tests read in that order.
#   run_windows_powershell_with_summary <name> <work> <run_in_console.exe> <pwsh> <script> ...
run_windows_powershell_with_summary() {
  local name=$1 summary=$2/summary.md status=0
  shift 2
  : >"$summary"
  GITHUB_STEP_SUMMARY=$(windows_path "$summary") run_windows_powershell "$@" || status=$?
  echo "$name ended with status $status"
  echo "Job summary:"
  cat "$summary"
}
