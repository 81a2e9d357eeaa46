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
