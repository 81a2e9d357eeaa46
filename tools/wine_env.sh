# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine, from the project folder: the
# Windows build tree's own 32-bit prefix, quiet, without offers to install Mono or Gecko, and
# without Wine's menu builder, which each new session starts to write menu entries and file
# associations into the user's home (a fifth of a prefix's start, and nothing a test reads). The
# Windows build's tests take the same settings from the line below (tests/wine/wine_tests.cmake).
wine_settings=(WINEARCH=win32 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=")
export WINEPREFIX="$PWD/build/windows-x86/wineprefix" "${wine_settings[@]}"
# Windows' PowerShell runs in 64-bit prefixes made from the tree's template
# (tests/wine/wine64_prefix.sh), which keep mscoree, as .NET needs it; the tests, and the build
# that makes the template, take these settings from the line below (tests/wine/wine_tests.cmake).
# shellcheck disable=SC2034 # read by the CMake, not by a script
wine64_settings=(WINEARCH=win64 WINEDEBUG=-all "WINEDLLOVERRIDES=mshtml,winemenubuilder.exe=")
