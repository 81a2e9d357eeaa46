# Run as the release archive is made: writes BUILD-INFO.txt beside the packed exe, naming the
# Debian packages, at their exact versions, of every tool and library that went into the exe,
# the source commit, the packed exe's SHA-256, and the one of the exe as built with its
# signature, if any, so that anyone can rebuild the same bytes.
# Set before it runs: QUILLORY_VERSION, QUILLORY_SOURCE_DIR, QUILLORY_TOOL_FILES (the compiler
# first), and by sign_exe.cmake QUILLORY_BUILT_SHA256 and QUILLORY_SIGNATURE.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# The compiler knows where its own parts and the runtime it links live.
list(GET QUILLORY_TOOL_FILES 0 compiler)
set(files ${QUILLORY_TOOL_FILES})
foreach(question -print-prog-name=cc1plus -print-libgcc-file-name -print-file-name=crt2.o)
  execute_process(COMMAND ${compiler} ${question} OUTPUT_VARIABLE file
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND files ${file})
endforeach()

set(packages "")
foreach(file IN LISTS files)
  file(REAL_PATH "${file}" file)
  execute_process(COMMAND dpkg-query --search ${file} OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${file} comes from no Debian package: the build info cannot name it")
  endif()
  string(REGEX REPLACE ":.*" "" owner "${owner}")
  list(APPEND packages ${owner})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(package_lines "")
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" ${package}
                  OUTPUT_VARIABLE version COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND package_lines "  ${package} ${version}\n")
endforeach()

# A checkout says its commit; GitHub's checkout without git leaves only GITHUB_SHA.
execute_process(COMMAND git -C ${QUILLORY_SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE commit
                RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT failed)
  execute_process(COMMAND git -C ${QUILLORY_SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND commit ", with uncommitted changes")
  endif()
elseif(DEFINED ENV{GITHUB_SHA})
  set(commit $ENV{GITHUB_SHA})
else()
  set(commit "unknown: not built from a git checkout")
endif()

file(SHA256 ${folder}/quillory.exe exe_hash)
cmake_host_system_information(RESULT distribution QUERY DISTRIB_PRETTY_NAME)
file(WRITE ${folder}/BUILD-INFO.txt
"Quillory ${QUILLORY_VERSION}
quillory.exe SHA-256: ${exe_hash}
quillory.exe as built, SHA-256: ${QUILLORY_BUILT_SHA256}
${QUILLORY_SIGNATURE}
Source commit: ${commit}
Built on ${distribution} by these Debian packages:
${package_lines}")
