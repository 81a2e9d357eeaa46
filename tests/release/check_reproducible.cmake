cmake_minimum_required(VERSION 3.25)
# Builds quillory.exe again from clean, as a second builder would, and compares it byte for byte:
# from a copy of the sources in another folder, into another build folder, 400 days later by the
# clock, in another time zone and locale, and with another umask.
# cmake -DSOURCE=... -DOUT=... -DEXE=... -DGENERATOR=... -DTOOLCHAIN=... -DBUILD_TYPE=...
#       -DFAKETIME=... -DLOCALE=... -P check_reproducible.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT}/source PATTERN .git EXCLUDE PATTERN build EXCLUDE)
set(toolchain_option)
if(TOOLCHAIN)
  set(toolchain_option -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
# TZ in POSIX form (UTC+14) needs no time zone data.
set(second_builder ${CMAKE_COMMAND} -E env TZ=XYZ-14 LC_ALL=${LOCALE} ${FAKETIME} -f +400d
                   ${CMAKE_CURRENT_LIST_DIR}/with_umask.sh 077)
execute_process(COMMAND ${second_builder} ${CMAKE_COMMAND} -S ${OUT}/source -B ${OUT}/build
                        -G ${GENERATOR} ${toolchain_option} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                        -DBUILD_TESTING=OFF
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(NOT failed)
  execute_process(COMMAND ${second_builder} ${CMAKE_COMMAND} --build ${OUT}/build --target quillory
                  RESULT_VARIABLE failed OUTPUT_QUIET)
endif()
if(failed)
  message(FATAL_ERROR "the second build failed")
endif()
file(SHA256 ${EXE} first)
file(SHA256 ${OUT}/build/quillory.exe second)
if(NOT first STREQUAL second)
  # Where they differ, as diffoscope (tools/setup installs it) reads the two.
  find_program(DIFFOSCOPE diffoscope)
  set(where "")
  if(DIFFOSCOPE)
    execute_process(COMMAND ${DIFFOSCOPE} --no-progress ${EXE} ${OUT}/build/quillory.exe
                    OUTPUT_VARIABLE where ERROR_QUIET)
    string(SUBSTRING "${where}" 0 20000 where)
  endif()
  message(FATAL_ERROR "two builds of the same sources differ: ${first} and ${second}; "
                      "the second is ${OUT}/build/quillory.exe\n${where}")
endif()
message(STATUS "both builds: SHA-256 ${first}")
file(REMOVE_RECURSE ${OUT})
