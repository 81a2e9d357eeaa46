#!/usr/bin/env bash
# Keeps one Wine server, and so one clipboard, alive from the first Windows test to the last.
# Usage: wine_server.sh start|stop, with WINEPREFIX set to the build tree's prefix.
set -euo pipefail
: "${WINEPREFIX:?}"
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # A server left from an earlier run may be about to exit: start afresh.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # The first start of a new prefix sets it up, which takes several seconds and goes on in the
    # background after wineboot returns: wait until that server has finished and gone.
    wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
    wineserver -w
    # Quiet, and off ctest's output pipe, which it would otherwise hold open for good; so are
    # Wine's own services, started here rather than by the first test.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
    ;;
  stop)
    wineserver -k || true
    ;;
esac
