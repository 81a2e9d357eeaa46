# Gathers a release folder from its parts, as tools/pack_release gathers the one it publishes and
# the Windows cases under Wine run on (each on a copy of it): the zip, its .sha256 and
# quillory.exe.sha256 from the folder CPack packed them in; the package manifests, quillory.json
# and winget/, where a folder of them is given; and windows-tests/, as the build tree installs it.
# The folder is made afresh.
#   cmake -DPACKED=<folder> [-DMANIFESTS=<folder>] -DBUILD=<build tree> -DOUT=<release folder>
#         -P gather_release.cmake
file(REMOVE_RECURSE ${OUT})
file(GLOB zips ${PACKED}/Quillory-*-win32.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${PACKED} holds ${count} release archives, not one")
endif()
foreach(part ${zips} ${zips}.sha256 ${PACKED}/quillory.exe.sha256)
  if(NOT EXISTS ${part})
    message(FATAL_ERROR "No ${part} to gather into the release")
  endif()
  file(COPY ${part} DESTINATION ${OUT})
endforeach()
if(MANIFESTS)
  file(COPY ${MANIFESTS}/quillory.json ${MANIFESTS}/winget DESTINATION ${OUT})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component windows_tests
                        --prefix ${OUT}/windows-tests
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "The windows_tests install into ${OUT}/windows-tests failed")
endif()
