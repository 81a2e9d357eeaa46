# Prints each failure in a preset's log, as tools/test reads it while it grows: a test that ctest
# reports failed (its result line, then its output without GoogleTest's framing and Wine's
# notes; a Windows case's output opens with the driver's verdict, whose FAILED: lines are part of
# that one failure), a build step that failed, or an error of CMake itself, each cut at limit
# lines, its lines prefixed with the preset's name. Past the first detailed failures (5 unless given), one
# fault's many failures are named alone, by their result lines.
#   awk -v preset=<name> -v logfile=<its log, named for the lines left out> -v limit=<lines> \
#       [-v detailed=<failures>] -f tools/tell_failures.awk
BEGIN {
  if (detailed == "") {
    detailed = 5
  }
}
function finish() {
  if (printing && hidden > 0) {
    printf "[%s]   ... %d more line(s) in %s\n", preset, hidden, logfile
  }
  printing = 0
  hidden = 0
  test_name = ""
}
function start(what) {
  finish()
  printf "[%s] %s\n", preset, what
  failures++
  printing = failures <= detailed
  if (failures == detailed + 1) {
    printf "[%s]   (from here on the failures are named alone: their lines are in %s)\n", preset, logfile
  }
  shown = 0
}
# A line that ends what a failure printed: the next test, the next build step, the end.
/^ *Start +[0-9]+: |^ *[0-9]+\/[0-9]+ Test +#[0-9]+: |^[0-9]+% tests passed|^\[[0-9]+\/[0-9]+\] |^ninja: build stopped/ {
  finish()
}
# The rest of a regular expression that ctest quotes on its result line, which may hold
# line ends: it ends at "]" and the time.
in_regex {
  if ($0 ~ /\] +[0-9.]+ sec$/) {
    in_regex = 0
  }
  next
}
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*(\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception)/ {
  line = $0
  sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
  if (index(line, " Regex=[") > 0) {
    in_regex = line !~ /\] +[0-9.]+ sec$/
    sub(/ Regex=\[.*/, " (the regular expression is in the test's CMake)", line)
  }
  start("FAILED: " line)
  test_name = line
  sub(/ \.*\*\*\*.*/, "", test_name)
  fflush()
  next
}
# ninja's line for a build step that failed; in a failed test's output, a line of its own.
/^FAILED: / && test_name == "" { start("build step " $0); fflush(); next }
# An error of CMake itself, unless it is in the output of a failed test.
/^CMake Error/ && !printing { start($0); fflush(); next }
printing {
  # GoogleTest framing, its closing list of what failed, blank lines and the note Wine prints at
  # every start say nothing of the failure.
  # So does the driver's last line, which names the case again.
  if ($0 ~ /^$|^Running main\(\)|^Note: Google Test filter|^\[(==========|----------|       OK | RUN      |  PASSED  )\]|^\[  (FAILED|SKIPPED) \] [0-9]+ tests?, listed below:$|^ *[0-9]+ FAILED TESTS?$|^wine: Read access denied for device/ || $0 == "FAILED: " test_name) {
    next
  }
  if ($0 ~ /^\[  FAILED  \] / && $0 !~ / \([0-9]+ ms\)$/) {
    next
  }
  if (shown < limit) {
    printf "[%s]   %s\n", preset, $0
    shown++
  } else {
    hidden++
  }
  fflush()
}
END { finish() }
