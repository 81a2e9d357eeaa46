# Gives each test that ctest's summary names as skipped the reason its own output gave: the
# first line of that output that starts "Skipped: " or "Not run: " (each such test says there
# what it needs and how to give it), else its first line. The summary's other lines pass as
# they are.
#   awk -v outputs=<the run's Testing/Temporary/LastTest.log> -v preset=<name> \
#       -f tools/tell_skips.awk <ctest's summary>
BEGIN {
  while ((getline line < outputs) > 0) {
    if (line ~ /^[0-9]+\/[0-9]+ Testing: /) {
      name = line
      sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
      state = "before"
    } else if (state == "before" && line == "Output:") {
      state = "rule"
    } else if (state == "rule") {
      state = "output"
    } else if (state == "output" && line == "<end of output>") {
      state = ""
    } else if (state == "output") {
      if (line ~ /^(Skipped|Not run): / && !(name in said)) {
        said[name] = line
      } else if (!(name in first) && line != "") {
        first[name] = line
      }
    }
  }
}
/^\t *[0-9]+ - .* \(Skipped\)$/ {
  name = $0
  sub(/^\t *[0-9]+ - /, "", name)
  sub(/ \(Skipped\)$/, "", name)
  reason = name in said ? said[name] : first[name]
  sub(/^(Skipped|Not run): /, "", reason)
  if (reason == "") {
    reason = "its output gives no reason (ctest --preset " preset " -V -R '^" name "$')"
  }
  print $0 ": " reason
  next
}
{ print }
