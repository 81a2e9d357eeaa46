cmake_minimum_required(VERSION 3.25)
# Holds the build's tests to what add_windows_test gives them: every test labelled
# windows_program runs with the Wine environment and needs the wine_server fixture; labelled
# clipboard too, it runs in one of the clipboards' prefixes and takes that clipboard's lock
# (the first's, where it names none of them); one labelled wine64 as well has the 64-bit
# prefixes' environment and fixture instead, and runs in a prefix and server of its own, which no
# other test shares, so that it needs no lock. And every test that starts a Windows program is
# so labelled: one whose program is Wine or ends in .exe, or any of whose words runs wine in a
# shell's command (sh -c "... wine ...").
# cmake -DCTEST=<ctest> -DBUILD=<build folder> -DWINE_ENVIRONMENT=<its list, joined by |>
#       -DWINE_CLIPBOARD_PREFIXES=<list> -DWINE_CLIPBOARD_LOCKS=<their locks, in that order>
#       (each list joined by |)
#       [-DWINE64_ENVIRONMENT=<its list> -DWINE64_PREFIXES=<folder> -DRUN_IN_WINE64_PREFIX=<its
#       command>] -P check_windows_test_settings.cmake
# The listing is read from a copy of the build's test files, so that this ctest's log does not
# take the place of the log of the run it is part of: only the files ctest reads, from the top
# one down its subdirs(), as a build tree that a test makes inside this one (the signed release
# check's) has files of its own, which come and go.
# Each list comes as one argument, its items joined by "|".
foreach(list WINE_ENVIRONMENT WINE_CLIPBOARD_PREFIXES WINE_CLIPBOARD_LOCKS WINE64_ENVIRONMENT
             RUN_IN_WINE64_PREFIX)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
set(test_files ${BUILD}/check-windows-test-settings)
file(REMOVE_RECURSE ${test_files})
set(folders .)
while(folders)
  list(POP_FRONT folders folder)
  set(file ${BUILD}/${folder}/CTestTestfile.cmake)
  if(EXISTS ${file})
    configure_file(${file} ${test_files}/${folder}/CTestTestfile.cmake COPYONLY)
    file(STRINGS ${file} subfolders REGEX "^subdirs\\(\"[^\"]+\"\\)$")
    foreach(subfolder IN LISTS subfolders)
      string(REGEX REPLACE "^subdirs\\(\"(.*)\"\\)$" "\\1" subfolder "${subfolder}")
      cmake_path(ABSOLUTE_PATH subfolder BASE_DIRECTORY ${BUILD}/${folder} NORMALIZE)
      cmake_path(RELATIVE_PATH subfolder BASE_DIRECTORY ${BUILD})
      list(APPEND folders ${subfolder})
    endforeach()
  endif()
endwhile()
execute_process(COMMAND ${CTEST} --show-only=json-v1 --test-dir ${test_files}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${test_files})
set(wine64_prefixes_seen "")
string(JSON count LENGTH "${listing}" tests)
math(EXPR last "${count} - 1")
set(problems "")
set(with_lock 0)
set(without_lock 0)
foreach(index RANGE ${last})
  # Each test's own entry, read once: each read of the whole listing parses all of it.
  string(JSON test GET "${listing}" tests ${index})
  string(JSON name GET "${test}" name)
  string(JSON program ERROR_VARIABLE no_command GET "${test}" command 0)
  # Each property's values, as lists: LABELS, ENVIRONMENT, FIXTURES_REQUIRED, RESOURCE_LOCK.
  foreach(property LABELS ENVIRONMENT FIXTURES_REQUIRED RESOURCE_LOCK)
    set(${property} "")
  endforeach()
  string(JSON properties ERROR_VARIABLE no_properties LENGTH "${test}" properties)
  if(NOT no_properties AND properties GREATER 0)
    math(EXPR last_property "${properties} - 1")
    foreach(property_index RANGE ${last_property})
      string(JSON property GET "${test}" properties ${property_index} name)
      if(property MATCHES "^(LABELS|ENVIRONMENT|FIXTURES_REQUIRED|RESOURCE_LOCK)$")
        string(JSON values GET "${test}" properties ${property_index} value)
        string(JSON values_length ERROR_VARIABLE not_a_list LENGTH "${values}")
        if(not_a_list)
          set(${property} "${values}")
        elseif(values_length GREATER 0)
          math(EXPR last_value "${values_length} - 1")
          foreach(value_index RANGE ${last_value})
            string(JSON value GET "${values}" ${value_index})
            list(APPEND ${property} "${value}")
          endforeach()
        endif()
      endif()
    endforeach()
  endif()

  # Every word of the command, and whether one is a shell's script that starts Wine; and the
  # prefix the test runs in.
  set(command "")
  set(starts_wine FALSE)
  string(JSON words ERROR_VARIABLE no_command LENGTH "${test}" command)
  if(NOT no_command AND words GREATER 0)
    math(EXPR last_word "${words} - 1")
    foreach(word_index RANGE ${last_word})
      string(JSON word GET "${test}" command ${word_index})
      list(APPEND command "${word}")
      if(word MATCHES "(^|[;&|(`]|[ \t\n])wine(64)?[ \t\n]")
        set(starts_wine TRUE)
      endif()
    endforeach()
  endif()
  set(prefix "${ENVIRONMENT}")
  list(FILTER prefix INCLUDE REGEX "^WINEPREFIX=")

  if("windows_program" IN_LIST LABELS)
    set(expected_environment "${WINE_ENVIRONMENT}")
    set(server wine_server)
    # A clipboard test's clipboard: the one whose prefix it runs in, else the first.
    list(GET WINE_CLIPBOARD_LOCKS 0 clipboard_lock)
    if("clipboard" IN_LIST LABELS AND NOT "wine64" IN_LIST LABELS
       AND prefix MATCHES "^WINEPREFIX=(.*)$")
      list(FIND WINE_CLIPBOARD_PREFIXES "${CMAKE_MATCH_1}" clipboard)
      if(clipboard GREATER_EQUAL 0)
        list(GET WINE_CLIPBOARD_LOCKS ${clipboard} clipboard_lock)
        list(FILTER expected_environment EXCLUDE REGEX "^WINEPREFIX=")
        list(APPEND expected_environment "${prefix}")
      endif()
    endif()
    if("wine64" IN_LIST LABELS)
      set(expected_environment "${WINE64_ENVIRONMENT}")
      set(server wine64_prefix)
      # Its own prefix, and so its own server and clipboard: no lock needed.
      list(LENGTH RUN_IN_WINE64_PREFIX run_length)
      if(run_length GREATER 0)
        list(SUBLIST command 0 ${run_length} command_start)
      endif()
      if(NOT prefix STREQUAL "WINEPREFIX=${WINE64_PREFIXES}/${name}" OR prefix IN_LIST wine64_prefixes_seen
         OR run_length EQUAL 0 OR NOT command_start STREQUAL RUN_IN_WINE64_PREFIX)
        string(APPEND problems "${name} does not run in a 64-bit prefix and server of its own\n")
      endif()
      list(APPEND wine64_prefixes_seen "${prefix}")
    endif()
    foreach(setting IN LISTS expected_environment)
      if(NOT setting IN_LIST ENVIRONMENT)
        string(APPEND problems "${name} runs without ${setting}\n")
      endif()
    endforeach()
    if(NOT server IN_LIST FIXTURES_REQUIRED)
      string(APPEND problems "${name} does not need the ${server} fixture\n")
    endif()
    if("wine64" IN_LIST LABELS)
      # Neither the 32-bit clipboard's lock nor any other.
    elseif("clipboard" IN_LIST LABELS)
      math(EXPR with_lock "${with_lock} + 1")
      if(NOT clipboard_lock IN_LIST RESOURCE_LOCK)
        string(APPEND problems "${name} uses the clipboard without its lock ${clipboard_lock}\n")
      endif()
    else()
      math(EXPR without_lock "${without_lock} + 1")
    endif()
  elseif(starts_wine OR (NOT no_command AND program MATCHES "(^|/)wine(64)?$|\\.exe$"))
    string(APPEND problems "${name} runs a Windows program but was not added by add_windows_test\n")
  endif()
endforeach()
if(with_lock EQUAL 0 OR without_lock EQUAL 0)
  string(APPEND problems "found ${with_lock} clipboard and ${without_lock} other Windows "
                         "program tests: the check has nothing to hold\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "Windows program tests: ${with_lock} with the clipboard lock, ${without_lock} "
               "without, each with the Wine prefix and server")
