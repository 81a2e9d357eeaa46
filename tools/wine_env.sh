# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under Wine, from the project folder: the
# Windows build tree's own 32-bit prefix, quiet, without offers to install Mono or Gecko.
export WINEPREFIX="$PWD/build/windows-x86/wineprefix" WINEARCH=win32 WINEDEBUG=-all \
       WINEDLLOVERRIDES="mscoree,mshtml="
