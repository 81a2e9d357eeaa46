#!/usr/bin/env bash
# The 64-bit prefixes in which Windows' PowerShell runs, one for each test that runs it, so that
# those tests run side by side, each with a Wine server, and so a clipboard, of its own.
#   wine64_prefix.sh template <template> <pwsh.exe> <hostfxr.dll>
#       Makes the template prefix, once for the build tree (Wine makes a 64-bit prefix in about
#       half a minute), after checking that Windows' PowerShell and its .NET are still where
#       the build tree was configured to find them.
#   wine64_prefix.sh run <template> <command>...
#       Runs the command in the prefix WINEPREFIX names, made anew from the template in a
#       moment: Wine's own binaries, most of its 1.3 GB, hard links to the template's, the rest
#       copied; with its own server, stopped afterwards, and the prefix then removed. The
#       command's output goes to a file, printed as it grows without the one line Wine prints
#       at every start of a program there (it cannot read the volume label of Z:, the root): a
#       Wine service that the command starts late inherits that file, not a pipe that a reader
#       would wait on until the server stops. Gives the command's status.
set -euo pipefail
action=$1 template=$2
shift 2

case "$action" in
  template)
    pwsh=$1 fxr=$2
    for file in "$pwsh" "$fxr"; do
      if [ ! -f "$file" ]; then
        echo "There is no $file, where this build tree was configured to find Windows'" \
             "PowerShell: tools/setup has moved it since. Configure again" \
             "(cmake --preset windows-x86), or run tools/test."
        exit 1
      fi
    done
    WINEPREFIX=$template "$(dirname "$0")/../../tools/wine_server.sh" prepare
    ;;
  run)
    : "${WINEPREFIX:?}"
    [ -f "$template/.set-up" ] || { echo "No template prefix at $template"; exit 1; }
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    cp -al "$template" "$WINEPREFIX"
    # Every file but Wine's own binaries, which only a prefix's update writes, copied for real:
    # a program may write into a file it opens (win.ini), which a link would share.
    (cd "$template" &&
      find . -type f ! -iregex '.*\.\(dll\|exe\|nls\|drv\|sys\|vxd\|ocx\|cpl\|acm\|tlb\)' -print0 |
      xargs -0 cp --parents --remove-destination -t "$WINEPREFIX")
    # Kept from the first program to the last, off this script's output, which ctest waits on;
    # Wine's own services start here too, rather than in the command's first program, which
    # would leave them holding the command's output open.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
    # The command's output goes to a file, which a Wine service started late may inherit and
    # keep; this script's output, which ctest reads, is only ever the reader's, which ends with
    # the command, having printed all of it. So a hang is named at its timeout with what it
    # printed so far. Read as text whatever it holds: grep would print "binary file matches" for
    # an output with a NUL in it, in place of all of it (seen, where a killed run's test still
    # wrote into the file).
    output=$WINEPREFIX.output
    : >"$output"
    "$@" >"$output" 2>&1 &
    command=$!
    tail -s 0.2 -n +1 -F --pid="$command" "$output" 2>/dev/null |
      grep -a --line-buffered -vxF 'wine: Read access denied for device L"\\??\\Z:\\", FS volume label and serial are not available.' &
    reader=$!
    status=0
    wait "$command" || status=$?
    wait "$reader" || true
    wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$output"
    exit "$status"
    ;;
  *)
    echo "usage: wine64_prefix.sh template|run <template> ..." >&2
    exit 2
    ;;
esac
