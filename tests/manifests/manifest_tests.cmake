# The package manifests, as the Windows build's tests check them, included by
# tests/windows/CMakeLists.txt after the archive they are made for.

# The Scoop and winget manifests that tools/release writes, made here from the archive check's
# zip for a repository of our choosing and checked against the package managers' published
# schemas, given as a folder in QUILLORY_PACKAGE_SCHEMAS when the tests run (the docs say where
# they come from). Without one they are reported as skipped, saying what they need; with it, the
# check still finds each planted fault.
set(manifests ${PROJECT_BINARY_DIR}/archive-check/manifests)
set(manifest_zip ${PROJECT_BINARY_DIR}/archive-check/release/${release_archive_name}.zip)
set(write_manifests ${CMAKE_COMMAND} -DZIP=${manifest_zip} -DVERSION=${PROJECT_VERSION}
                    -DDESCRIPTION=${PROJECT_DESCRIPTION} -DLICENSE=${QUILLORY_LICENSE})
add_exact_test(package_manifests_written 0 "\
Scoop and winget manifests for example-owner/quillory in ${manifests}: quillory.json, winget/
<end of output>"
  COMMAND ${CMAKE_COMMAND} -E env QUILLORY_WINGET_PUBLISHER=
          ${write_manifests} -DREPOSITORY=example-owner/quillory -DOUT=${manifests}
          -P ${PROJECT_SOURCE_DIR}/cmake/write_package_manifests.cmake)
set_tests_properties(package_manifests_written PROPERTIES FIXTURES_REQUIRED archive
  FIXTURES_SETUP manifests)
set(check_manifests ${NODE} ${PROJECT_SOURCE_DIR}/tests/manifests/check_manifests.cjs
                    --repository=example-owner/quillory)
add_test(NAME package_manifests_match_schemas COMMAND ${check_manifests} ${manifests} ${manifest_zip})
# Each kind of fault that Scoop or winget would refuse, planted one at a time in a copy (the
# table is in planted_faults.cjs), gives its finding.
add_test(NAME package_manifests_check_finds_each_planted_fault
         COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tests/manifests/planted_faults.cjs
                 --repository=example-owner/quillory
                 ${manifests} ${manifest_zip} ${manifests}-planted)
set_tests_properties(package_manifests_match_schemas
                     package_manifests_check_finds_each_planted_fault PROPERTIES
                     FIXTURES_REQUIRED manifests SKIP_RETURN_CODE 77
                     ENVIRONMENT NODE_PATH=${QUILLORY_NODE_MODULES})
# A yaml package that reads nothing in the winget manifests is named, with its version.
add_exact_test(package_manifests_check_names_a_yaml_that_reads_nothing 1 "\
yaml 0.0.0-planted read 0 top-level key(s) in ${manifests}/winget/example-owner.Quillory.installer.yaml, where a plain reading of the files finds {number}: this check was written for yaml {message}
<end of output>"
  COMMAND ${check_manifests} ${manifests} ${manifest_zip})
set_tests_properties(package_manifests_check_names_a_yaml_that_reads_nothing PROPERTIES
  FIXTURES_REQUIRED manifests
  ENVIRONMENT NODE_PATH=${PROJECT_SOURCE_DIR}/tests/node/planted:${QUILLORY_NODE_MODULES})
# An owner's name longer than winget takes in an identifier (GitHub allows 39 characters,
# winget 32 a part) makes no manifests and says why.
string(REPEAT owner- 5 long_owner)
add_exact_test(package_manifests_refuse_an_owner_winget_cannot_take 0 "\
CMake Error at {path} (message):
   No manifests made: winget cannot take '${long_owner}abc' as the first part of the package identifier ${long_owner}abc.Quillory. winget allows each part 1 to 32 characters, none of them a dot, a blank or one of \\ / : * ? \" < > |. Set QUILLORY_WINGET_PUBLISHER to a name that fits; it stands for the owner ${long_owner}abc in the winget manifests.
ended with status 1
It made no folder.
<end of output>"
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/write_refused_manifests.sh ${manifests}-long-owner
          ${CMAKE_COMMAND} -E env QUILLORY_WINGET_PUBLISHER=
          ${write_manifests} -DREPOSITORY=${long_owner}abc/quillory
          -DOUT=${manifests}-long-owner
          -P ${PROJECT_SOURCE_DIR}/cmake/write_package_manifests.cmake)
set_tests_properties(package_manifests_refuse_an_owner_winget_cannot_take PROPERTIES
  FIXTURES_REQUIRED archive)
