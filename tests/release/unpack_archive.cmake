cmake_minimum_required(VERSION 3.25)
# Makes the release archive with CPack and unpacks it, checking all it holds and its checksums.
# cmake -DCPACK=... -DCPACK_CONFIG=... -DOUT=... -DEXE=... -DZIP_NAME=... -DSOURCE=...
#       -DREPOSITORY=<the release's GitHub repository, or empty>
#       -DPACKAGES=<the toolchain's Debian packages> -P unpack_archive.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} --config ${CPACK_CONFIG} -B ${OUT}/release
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "cpack failed")
endif()
set(zip ${OUT}/release/${ZIP_NAME})
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${ZIP_NAME}")
endif()

# Both checksum files in the form `sha256sum -c` reads.
file(SHA256 ${zip} zip_hash)
file(READ ${zip}.sha256 recorded)
if(NOT recorded STREQUAL "${zip_hash}  ${ZIP_NAME}\n")
  message(FATAL_ERROR "${ZIP_NAME}.sha256 does not match the archive: ${recorded}")
endif()
file(SHA256 ${EXE} built_hash)
file(READ ${OUT}/release/quillory.exe.sha256 recorded)
if(NOT recorded STREQUAL "${built_hash}  quillory.exe\n")
  message(FATAL_ERROR "quillory.exe.sha256 does not match the built exe: ${recorded}")
endif()

set(unpacked ${OUT}/unpacked)
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE failed)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "could not unpack ${zip}")
endif()
# The four files and nothing else, at the build, where a change to the packing shows first;
# test_release.ps1 holds the zip that is published to the same, on the machine that tests it,
# since tools/pack_release packs that zip again.
file(GLOB_RECURSE contents RELATIVE ${unpacked} ${unpacked}/*)
list(SORT contents)
if(NOT contents STREQUAL "BUILD-INFO.txt;LICENSE;README.md;quillory.exe")
  message(FATAL_ERROR "${ZIP_NAME} holds ${contents}, not BUILD-INFO.txt, LICENSE, README.md "
                      "and quillory.exe")
endif()
file(SHA256 ${unpacked}/quillory.exe unpacked_hash)
if(NOT unpacked_hash STREQUAL built_hash)
  message(FATAL_ERROR "the archive's quillory.exe differs from the built one")
endif()
# Text files with Windows line ends: every line feed follows a carriage return. Read as bytes,
# one "xx " each, since a plain read drops carriage returns.
foreach(document README.md LICENSE BUILD-INFO.txt)
  file(READ ${unpacked}/${document} bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REPLACE "0d 0a " "" bytes " ${bytes}")
  if(bytes MATCHES " 0a ")
    message(FATAL_ERROR "the archive's ${document} has a line end without its carriage return")
  endif()
  file(READ ${unpacked}/${document} text_${document})
endforeach()
# The project's README and licence, but that the README names the release's repository where
# it shows its placeholder, when the build was told of one.
foreach(document README.md LICENSE)
  file(READ ${SOURCE}/${document} expected)
  if(document STREQUAL "README.md" AND REPOSITORY)
    string(REPLACE "<owner>/<repository>" "${REPOSITORY}" expected "${expected}")
  endif()
  if(NOT text_${document} STREQUAL expected)
    message(FATAL_ERROR "the archive's ${document} is not the project's, line ends aside")
  endif()
endforeach()
if(REPOSITORY AND NOT text_README.md MATCHES "gh attestation verify [^\n]* --repo ${REPOSITORY}\n")
  message(FATAL_ERROR "the archive's README does not name ${REPOSITORY} to verify")
endif()

# The build info names the exe and the toolchain as installed here, version for version.
set(build_info "${text_BUILD-INFO.txt}")
# Not signed, this zip's exe is the built one.
if(NOT build_info MATCHES "quillory.exe SHA-256: ${built_hash}\nquillory.exe as built, SHA-256: ${built_hash}\nNot signed\n")
  message(FATAL_ERROR "BUILD-INFO.txt does not give the exe's SHA-256, as built and not signed:\n"
                      "${build_info}")
endif()
if(NOT build_info MATCHES "Source commit: [^\n]+\n")
  message(FATAL_ERROR "BUILD-INFO.txt names no source commit:\n${build_info}")
endif()
foreach(package IN LISTS PACKAGES)
  execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" ${package}
                  OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${build_info}" "\n  ${package} ${version}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "BUILD-INFO.txt does not name ${package} ${version}, as installed:\n"
                        "${build_info}")
  endif()
endforeach()
message(STATUS "${ZIP_NAME}: ${contents}\n${build_info}")
