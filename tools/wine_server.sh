#!/usr/bin/env bash
# Wine for the build tree's prefix, which it sets up when it is new. With WINEPREFIX set
# (tools/wine_env.sh, or ctest's environment):
#   wine_server.sh keep <seconds>  keeps the session, and so its clipboard, that long after now,
#                                  as a Windows session keeps it after a program ends
#   wine_server.sh restart         a fresh server, with nothing left from earlier runs, that
#                                  stays until stopped (one clipboard for a whole test run)
#   wine_server.sh stop
set -euo pipefail
: "${WINEPREFIX:?}"

ensure_prefix() {
  [ -f "$WINEPREFIX/.set-up" ] && return
  echo "Setting up the Wine prefix $WINEPREFIX (several seconds)"
  mkdir -p "$WINEPREFIX"
  # Setting a new prefix up goes on in the background after wineboot returns: wait until that
  # server has finished and gone.
  wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1
  wineserver -w
  touch "$WINEPREFIX/.set-up"
}

case "$1" in
  keep)
    ensure_prefix
    # Wine ends a session, and its clipboard, a few seconds after its last program: a program
    # that waits for input that comes at the end keeps it. Each call keeps its own, so the
    # session lasts until the last one's time is up, and then ends by itself.
    (sleep "$2" 2>/dev/null | setsid wine cmd /c pause >/dev/null 2>&1 &) </dev/null
    ;;
  restart)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ensure_prefix
    # Off the caller's output, which a server would otherwise hold open for good (ctest waits
    # for it); Wine's own services start here too, rather than in the first program's run.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
    ;;
  stop) wineserver -k || true ;;
esac
