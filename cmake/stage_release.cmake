# Run as CPack stages the release archive, beside the packed exe, in this order:
# 1. notes the SHA-256 of quillory.exe as built, then signs the packed copy when a certificate or
#    a signing command is given (tools/sign_exe reads them from the environment, which they then
#    leave);
# 2. writes BUILD-INFO.txt: the Debian packages, at their exact versions, of every tool and
#    library that went into the exe, the source commit, the packed exe's SHA-256 and the one as
#    built, and its signature, if any, so that anyone can rebuild the same bytes;
# 3. gives the archive's text files (the README and the licence from the project, and
#    BUILD-INFO.txt) Windows line ends, which Notepad before Windows 10 1809 needs to show lines
#    at all, the README naming the repository the release comes from where it shows its
#    placeholder (without one it keeps it).
# Set before it runs: QUILLORY_VERSION, QUILLORY_SOURCE_DIR, QUILLORY_GITHUB_REPOSITORY,
# QUILLORY_TOOL_FILES (the compiler first).
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# 1. The exe as built, and signed.
file(SHA256 ${folder}/quillory.exe built_hash)
execute_process(COMMAND ${QUILLORY_SOURCE_DIR}/tools/sign_exe ${folder}/quillory.exe
                OUTPUT_VARIABLE signature OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
# The secrets have done their work: nothing that runs after this sees them.
execute_process(COMMAND ${QUILLORY_SOURCE_DIR}/tools/sign_exe --settings
                OUTPUT_VARIABLE secrets OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" secrets "${secrets}")
foreach(secret IN LISTS secrets)
  unset(ENV{${secret}})
endforeach()
if(failed)
  message(FATAL_ERROR "quillory.exe could not be signed")
endif()

# 2. The build info. The compiler knows where its own parts and the runtime it links live.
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

# A checkout says its commit; GitHub's checkout without git leaves only GITHUB_SHA. A source
# tree that is no checkout of its own (a source archive) has none, even inside another one.
set(failed 1)
if(EXISTS ${QUILLORY_SOURCE_DIR}/.git)
  execute_process(COMMAND git -C ${QUILLORY_SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE commit
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT failed)
  execute_process(COMMAND git -C ${QUILLORY_SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND commit ", with uncommitted changes")
  endif()
elseif(DEFINED ENV{GITHUB_SHA})
  set(commit $ENV{GITHUB_SHA})
else()
  set(commit "none: built from a source tree that is not a git checkout")
endif()

file(SHA256 ${folder}/quillory.exe exe_hash)
cmake_host_system_information(RESULT distribution QUERY DISTRIB_PRETTY_NAME)
file(WRITE ${folder}/BUILD-INFO.txt
"Quillory ${QUILLORY_VERSION}
quillory.exe SHA-256: ${exe_hash}
quillory.exe as built, SHA-256: ${built_hash}
${signature}
Source commit: ${commit}
Built on ${distribution} by these Debian packages:
${package_lines}")

# 3. The text files, with Windows line ends.
foreach(document ${QUILLORY_SOURCE_DIR}/README.md ${QUILLORY_SOURCE_DIR}/LICENSE
                 ${folder}/BUILD-INFO.txt)
  get_filename_component(name ${document} NAME)
  file(READ ${document} text)
  if(QUILLORY_GITHUB_REPOSITORY AND name STREQUAL "README.md")
    string(REPLACE "<owner>/<repository>" "${QUILLORY_GITHUB_REPOSITORY}" text "${text}")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${folder}/${name} "${text}")
endforeach()
