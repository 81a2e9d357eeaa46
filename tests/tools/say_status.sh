#!/usr/bin/env bash
# Runs a command and then says how it ended, "ended with status <status>", for a test whose
# expected output holds the status: ctest's PASS_REGULAR_EXPRESSION passes whatever it is.
#   say_status.sh <command>...
status=0
"$@" || status=$?
echo "ended with status $status"
