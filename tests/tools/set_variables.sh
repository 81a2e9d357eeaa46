#!/usr/bin/env bash
# Prints each of the variables named that is set in this environment to something, as
# <name>=<value>; ends with status 1 when none is.
#   set_variables.sh <name>...
found=1
for name in "$@"; do
  if [ -n "${!name:-}" ]; then
    echo "$name=${!name}"
    found=0
  fi
done
exit "$found"
