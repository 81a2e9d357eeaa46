# shellcheck shell=bash
# Sourced by the scripts that run the release's Windows scripts under Windows' PowerShell 7 on
# Wine, in the 64-bit prefix of the caller's environment.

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
