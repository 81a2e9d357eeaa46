# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine, from the project folder: the
# Windows build tree's own 32-bit prefix, quiet, without offers to install Mono or Gecko, and
# without Wine's menu builder, which each new session starts to write menu entries and file
# associations into the user's home (a fifth of a prefix's start, and nothing a test reads).
wine_settings=(WINEARCH=win32 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=")
export WINEPREFIX="$PWD/build/windows-x86/wineprefix" "${wine_settings[@]}"
# Windows' PowerShell runs in 64-bit prefixes made from the tree's template, which keep mscoree,
# as .NET needs it; the tests' driver (tests/wine/drive.py) reads both lines.
# shellcheck disable=SC2034 # read by the tests' driver, not by a script
wine64_settings=(WINEARCH=win64 WINEDEBUG=-all "WINEDLLOVERRIDES=mshtml,winemenubuilder.exe=")
