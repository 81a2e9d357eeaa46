#!/usr/bin/env bash
# The test that stands for a check whose tool the configure did not find: it says what is
# missing and what to do, and fails.
#   missing_tool.sh <tool>
echo "$1 is missing: run tools/setup, then configure again"
exit 1
