# Run as the release archive is made, after the build info is written: gives the archive's text
# files (the README and the licence from the project, and BUILD-INFO.txt) Windows line ends,
# which Notepad before Windows 10 1809 needs to show lines at all. The README names the
# repository the release comes from (GITHUB_REPOSITORY, as GitHub's runners set it) where it
# shows `gh attestation verify --repo`; without one it keeps its placeholder.
# Set before it runs: QUILLORY_SOURCE_DIR.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(repository "$ENV{GITHUB_REPOSITORY}")
if(repository AND NOT repository MATCHES "^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$")
  message(FATAL_ERROR "GITHUB_REPOSITORY is '${repository}', not <owner>/<repository>")
endif()

foreach(document ${QUILLORY_SOURCE_DIR}/README.md ${QUILLORY_SOURCE_DIR}/LICENSE
                 ${folder}/BUILD-INFO.txt)
  get_filename_component(name ${document} NAME)
  file(READ ${document} text)
  if(repository AND name STREQUAL "README.md")
    string(REPLACE "<owner>/<repository>" "${repository}" text "${text}")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${folder}/${name} "${text}")
endforeach()
