cmake_minimum_required(VERSION 3.25)
# tests/run_clang_tidy.cmake runs clang-tidy again when a header that a source includes changes,
# takes a pass in another clone of the same sources, and keeps no finding as a pass: on a source and header written here, in a folder under the
# project's .clang-tidy whose headers its header filter takes.
#   cmake -DCLANG_TIDY=<clang-tidy> -DCXX=<compiler> -DCONFIG=<.clang-tidy> -DRUNNER=<its path>
#         -DOUT=<folder> -P check_clang_tidy_passes.cmake
file(REMOVE_RECURSE ${OUT} ${OUT}-clone)
file(WRITE ${OUT}/planted.h "#pragma once\n\nint Twice(int number);\n")
file(WRITE ${OUT}/planted.cpp "#include \"planted.h\"\n\nint Twice(int number) { return 2 * number; }\n")
file(WRITE ${OUT}/compile_commands.json "[{\"directory\": \"${OUT}\", \"command\": \"${CXX} -std=c++20 -o planted.o -c ${OUT}/planted.cpp\", \"file\": \"${OUT}/planted.cpp\"}]\n")

# Runs it on the sources in a folder, and fails unless it ended as expected: ran (and passed),
# found (failed) or skipped.
function(expect_in folder what expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCLANG_TIDY=${CLANG_TIDY} -DBUILD=${folder}
                          -DSOURCE=${folder}/planted.cpp -DCONFIG=${CONFIG}
                          -DPASSES=${OUT}/passes -DSOURCE_ROOT=${folder} -P ${RUNNER}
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
function(expect what expected)
  expect_in(${OUT} "${what}" ${expected})
endfunction()
# The same sources in another folder, as another clone has them.
function(clone_to folder)
  file(REMOVE_RECURSE ${folder})
  file(COPY ${OUT}/planted.h ${OUT}/planted.cpp DESTINATION ${folder})
  file(READ ${OUT}/compile_commands.json commands)
  string(REPLACE "${OUT}" "${folder}" commands "${commands}")
  file(WRITE ${folder}/compile_commands.json "${commands}")
endfunction()

expect("a new source" ran)
expect("the same again" skipped)
clone_to(${OUT}-clone)
expect_in(${OUT}-clone "the same sources in another clone" skipped)
file(APPEND ${OUT}-clone/planted.h "// Another comment, in the clone alone.\n")
expect_in(${OUT}-clone "its header changed in that clone" ran)
file(APPEND ${OUT}/planted.h "// A comment: the header is not the one that passed.\n")
expect("its header changed" ran)
file(APPEND ${OUT}/planted.h "inline int Planted(int unused) { return 0; }\n")
expect("a finding in its header" found)
expect("the finding again" found)
