cmake_minimum_required(VERSION 3.25)
# Checks in the exe's linker map that the runtime's wildcard switch, _dowildcard, comes from our
# own source file, so that a mingw-w64 build with another default cannot change it silently.
# cmake -DMAP=<quillory.map> -P check_wildcard_setting.cmake
file(READ ${MAP} map)
# The map gives each input section's object on one line and the symbols it defines below it.
if(NOT map MATCHES "([^\n]*)\n[ \t]+0x[0-9a-f]+[ \t]+_dowildcard[ \t]*\n")
  message(FATAL_ERROR "${MAP} shows no definition of _dowildcard")
endif()
set(definer "${CMAKE_MATCH_1}")
if(NOT definer MATCHES "/no_wildcard_expansion_mingw\\.cpp\\.obj$")
  message(FATAL_ERROR "_dowildcard comes from elsewhere than our source: ${definer}")
endif()
message(STATUS "_dowildcard comes from ${definer}")
