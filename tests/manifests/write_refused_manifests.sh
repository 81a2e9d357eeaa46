#!/usr/bin/env bash
# Writes manifests that must be refused into a fresh folder, then says whether the folder was
# made (a refusal leaves none), and ends with the command's status.
#   write_refused_manifests.sh <folder> <command>...
folder=$1
shift
rm -rf "$folder"
status=0
"$@" || status=$?
if [ -e "$folder" ]; then
  echo "It made $folder."
else
  echo "It made no folder."
fi
exit "$status"
