#!/usr/bin/env bash
# Runs a command under another umask, as another builder's machine might have.
#   with_umask.sh <umask> <command>...
set -euo pipefail
umask "$1"
shift
exec "$@"
