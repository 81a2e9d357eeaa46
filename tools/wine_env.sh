# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine, from the project folder: the
# Windows build tree's own 32-bit prefix, with the 32-bit prefixes' settings of
# tools/wine_settings.txt.
while read -r prefixes setting; do
  if [ "$prefixes" = win32 ]; then
    export "${setting?}"
  fi
done <tools/wine_settings.txt
export WINEPREFIX="$PWD/build/windows-x86/wineprefix"
