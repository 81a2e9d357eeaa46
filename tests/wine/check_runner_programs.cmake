cmake_minimum_required(VERSION 3.25)
# Every program of ours that a Windows test runs is one that the Windows runners run too
# (RUNNER_PROGRAMS, the list test_release.ps1 reads), or one that WINE_ONLY names with the
# reason the runners do not run it ("<program>: <reason>").
# cmake -DRUNNER_PROGRAMS=<list> -DTESTED_PROGRAMS=<list> -DWINE_ONLY=<list>
#       -P check_runner_programs.cmake
set(tested ${TESTED_PROGRAMS})
list(REMOVE_DUPLICATES tested)
set(wine_only "")
foreach(entry IN LISTS WINE_ONLY)
  string(REGEX REPLACE ":.*" "" program "${entry}")
  list(APPEND wine_only ${program})
endforeach()
set(problems "")
foreach(program IN LISTS tested)
  if(NOT program IN_LIST RUNNER_PROGRAMS AND NOT program IN_LIST wine_only)
    string(APPEND problems "${program} runs in a test here, but the runners do not run it: add "
                           "it to runner_programs in tests/windows/CMakeLists.txt, or give its "
                           "test WINE_ONLY with the reason\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH tested count)
message(STATUS "${count} program(s) run in the Windows tests, each on the runners' list or "
               "Wine's alone: ${WINE_ONLY}")
