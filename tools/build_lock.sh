# shellcheck shell=bash
# One run at a time in a build tree. tools/test, tools/release, tools/run and bench/run build in
# build/ and run programs in its one Wine prefix, whose server each restarts or keeps, as a
# preset's ctest does (tests/wine/drive.py takes the lock there): two at once would end each
# other's server or clipboard. A second run waits for the first, saying so in one line. The lock
# is the script's alone, not its programs': a Wine session that tools/run keeps alive afterwards
# holds nobody back. What a run starts (its ctest, tools/check_release) holds it already.
build_lock=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/.lock

# Says so when another run holds the lock.
say_if_build_tree_busy() {
  mkdir -p "$(dirname "$build_lock")"
  flock --nonblock "$build_lock" true ||
    echo "Another run is using this build tree: waiting for it to end (lock: $build_lock)"
}

# At a script's top, as: run_holding_build_lock "$0" "$@"
# Runs the script again, from the start, holding the lock until it ends.
run_holding_build_lock() {
  [ -z "${QUILLORY_BUILD_LOCK_HELD:-}" ] || return 0
  say_if_build_tree_busy
  QUILLORY_BUILD_LOCK_HELD=1 exec flock --close "$build_lock" "$(realpath "$1")" "${@:2}"
}

# For a ctest run that no script of ours started (tools/test's holds the lock already), from its
# first Windows test to its last (tests/wine/drive.py, as its servers start and stop): waits for
# the lock, saying so, then leaves it held by a process of its own, which holds none of the
# caller's output, while the process <pid> (ctest, or a shell that ran the driver by hand) lives,
# or until release_build_lock_held_while.
#   hold_build_lock_while <pid>
hold_build_lock_while() {
  [ -z "${QUILLORY_BUILD_LOCK_HELD:-}" ] || return 0
  mkdir -p "$(dirname "$build_lock")"
  exec 9>>"$build_lock"
  if ! flock --nonblock 9; then
    echo "Another run is using this build tree: waiting for it to end (lock: $build_lock)"
    flock 9
  fi
  # shellcheck disable=SC2016 # the keeper's own script, which expands its argument itself
  setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done' sh "$1" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$build_lock.ctest"
  exec 9>&-
}

release_build_lock_held_while() {
  local keeper
  if keeper=$(cat "$build_lock.ctest" 2>/dev/null); then
    # Its group, the sleep it waits in too, which shares its hold on the lock.
    kill -- "-$keeper" 2>/dev/null || true
  fi
  rm -f "$build_lock.ctest"
}
