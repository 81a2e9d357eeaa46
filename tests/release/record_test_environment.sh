#!/usr/bin/env bash
# What a program that the test run starts finds in its environment, recorded in a file; fails
# naming each signing setting in it, never its value.
#   record_test_environment.sh <file>
set -euo pipefail
env >"$1"
if grep -o '^QUILLORY_SIGNING_[A-Z0-9_]*' "$1"; then
  exit 1
fi
