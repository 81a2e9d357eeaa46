cmake_minimum_required(VERSION 3.25)
# tests/run_clang_tidy.cmake runs clang-tidy again when a header that a source includes changes,
# and keeps no finding as a pass: on a source and header written here, in a folder under the
# project's .clang-tidy whose headers its header filter takes.
#   cmake -DCLANG_TIDY=<clang-tidy> -DCXX=<compiler> -DCONFIG=<.clang-tidy> -DRUNNER=<its path>
#         -DOUT=<folder> -P check_clang_tidy_passes.cmake
file(REMOVE_RECURSE ${OUT})
file(WRITE ${OUT}/planted.h "#pragma once\n\nint Twice(int number);\n")
file(WRITE ${OUT}/planted.cpp "#include \"planted.h\"\n\nint Twice(int number) { return 2 * number; }\n")
file(WRITE ${OUT}/compile_commands.json "[{\"directory\": \"${OUT}\", \"command\": \"${CXX} -std=c++20 -o planted.o -c ${OUT}/planted.cpp\", \"file\": \"${OUT}/planted.cpp\"}]\n")

# Runs it, and fails unless it ended as expected: ran (and passed), found (failed) or skipped.
function(expect what expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCLANG_TIDY=${CLANG_TIDY} -DBUILD=${OUT}
                          -DSOURCE=${OUT}/planted.cpp -DCONFIG=${CONFIG} -DPASSES=${OUT}/passes
                          -P ${RUNNER}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
  set(ended ran)
  if(failed)
    set(ended found)
  elseif("${output}${errors}" MATCHES "passed before")
    set(ended skipped)
  endif()
  if(NOT ended STREQUAL expected)
    message(FATAL_ERROR "${what}: clang-tidy ${ended}, not ${expected}\n${output}${errors}")
  endif()
  message("${what}: ${ended}, as it should")
endfunction()

expect("a new source" ran)
expect("the same again" skipped)
file(APPEND ${OUT}/planted.h "// A comment: the header is not the one that passed.\n")
expect("its header changed" ran)
file(APPEND ${OUT}/planted.h "inline int Planted(int unused) { return 0; }\n")
expect("a finding in its header" found)
expect("the finding again" found)
