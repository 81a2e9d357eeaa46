cmake_minimum_required(VERSION 3.25)
# Builds quillory.exe again from clean, in another folder, and compares it byte for byte.
# cmake -DSOURCE=... -DOUT=... -DEXE=... -DGENERATOR=... -DTOOLCHAIN=... -DBUILD_TYPE=... -P ...
file(REMOVE_RECURSE ${OUT})
set(toolchain_option)
if(TOOLCHAIN)
  set(toolchain_option -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${OUT} -G ${GENERATOR} ${toolchain_option}
                        -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${OUT} --target quillory
                  RESULT_VARIABLE failed OUTPUT_QUIET)
endif()
if(failed)
  message(FATAL_ERROR "the second build failed")
endif()
file(SHA256 ${EXE} first)
file(SHA256 ${OUT}/quillory.exe second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two builds of the same sources differ: ${first} and ${second}")
endif()
message(STATUS "both builds: SHA-256 ${first}")
file(REMOVE_RECURSE ${OUT})
