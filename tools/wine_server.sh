#!/usr/bin/env bash
# Keeps a Wine server, and so one clipboard, alive for the build tree's prefix, which it sets up
# when it is new. With WINEPREFIX set (tools/wine_env.sh, or ctest's environment):
#   wine_server.sh start [seconds]  a server and a desktop run, those already running if there
#                                   are; they end that long after this call, unless a later call
#                                   sets a later end (default: when stopped)
#   wine_server.sh restart          a fresh server, with nothing left from earlier runs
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

# The pending end that an earlier start set, which no later server must meet.
ender=$WINEPREFIX/.session-end
cancel_end() {
  if [ -f "$ender" ]; then
    kill "$(cat "$ender")" 2>/dev/null || true
    rm -f "$ender"
  fi
}

start() {  # start [seconds]
  ensure_prefix
  cancel_end
  # Off the caller's output, which a server would otherwise hold open for good (ctest waits for
  # it). A second server for the same prefix ends at once with status 2, leaving the first.
  local new_server=1
  wineserver -p </dev/null >/dev/null 2>&1 || { [ $? -eq 2 ] && new_server=0; }
  # Wine's own services start here too, rather than in the first program's run.
  wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
  [ -n "${1:-}" ] || return 0
  # The clipboard lives as long as its session, which Wine ends a few seconds after the last
  # program: a desktop of the server's own keeps it, as a Windows session's desktop does.
  if [ $new_server -eq 1 ]; then
    setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  fi
  setsid sh -c "sleep $1 && wineserver -k" </dev/null >/dev/null 2>&1 &
  echo $! >"$ender"
}

case "$1" in
  start) start "${2:-}" ;;
  restart)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    start
    ;;
  stop)
    cancel_end
    wineserver -k || true
    ;;
esac
