#!/usr/bin/env bash
# Wine for the build tree's prefix, which it sets up when it is new. With WINEPREFIX set
# (tools/wine_env.sh, or ctest's environment):
#   wine_server.sh keep <seconds>  keeps the session, and so its clipboard, that long after now,
#                                  as a Windows session keeps it after a program ends
#   wine_server.sh restart [<prefix>...]
#                                  a fresh server, with nothing left from earlier runs, that
#                                  stays until stopped (one clipboard for a whole run, as
#                                  bench/run's), and the same in each other prefix named
#   wine_server.sh stop [<prefix>...]
#   wine_server.sh prepare         sets the prefix up if it is new, and leaves no server running
set -euo pipefail
: "${WINEPREFIX:?}"
ensure_prefix() {
  [ -f "$WINEPREFIX/.set-up" ] && return
  mkdir -p "$WINEPREFIX"
  # One setting-up at a time: tools/test starts it while the build runs, and a test that needs
  # the prefix waits for it.
  local lock
  exec {lock}>"$WINEPREFIX.lock"
  flock "$lock"
  if [ ! -f "$WINEPREFIX/.set-up" ]; then
    echo "Setting up the Wine prefix $WINEPREFIX (several seconds)"
    # Without offers to install Mono or Gecko, whatever the prefix's own settings (.NET needs
    # mscoree once it is set up). The lock is this script's alone, not the server's. Once
    # wineboot returns, only Wine's services are left, idle: the server is stopped, which
    # writes the registry out, rather than waited for, which lingers 5 s (the prefix is the
    # same, file for file and key for key, but for its random IDs).
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 \
      {lock}>&-
    wineserver -k || true  # ended by itself already
    wineserver -w
    touch "$WINEPREFIX/.set-up"
  fi
  exec {lock}>&-
}

# A fresh server for the prefix, with its services.
#   start_server <prefix>
start_server() {
  local -x WINEPREFIX=$1
  ensure_prefix
  wineserver -k </dev/null >/dev/null 2>&1 || true
  # Off the caller's output, which a server would otherwise hold open for good (ctest waits for
  # it); Wine's own services start here too, rather than in the first program's run.
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1
}

case "$1" in
  keep)
    ensure_prefix
    # Wine ends a session, and its clipboard, a few seconds after its last program: a program
    # that waits for input that comes at the end keeps it. Each call keeps its own, so the
    # session lasts until the last one's time is up, and then ends by itself.
    (sleep "$2" 2>/dev/null | setsid wine cmd /c pause >/dev/null 2>&1 &) </dev/null
    ;;
  prepare)
    ensure_prefix
    ;;
  restart)
    # Side by side, each prefix's server.
    starts=()
    for prefix in "$WINEPREFIX" "${@:2}"; do
      start_server "$prefix" &
      starts+=($!)
    done
    for start in "${starts[@]}"; do
      wait "$start"
    done
    ;;
  stop)
    for prefix in "$WINEPREFIX" "${@:2}"; do
      WINEPREFIX=$prefix wineserver -k &
    done
    wait
    ;;
esac
