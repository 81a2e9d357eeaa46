# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine, from the project folder: the
# Windows build tree's own 32-bit prefix, quiet, without offers to install Mono or Gecko. The
# Windows build's tests take the same settings from the line below (tests/wine/wine_tests.cmake).
wine_settings=(WINEARCH=win32 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
export WINEPREFIX="$PWD/build/windows-x86/wineprefix" "${wine_settings[@]}"
