# The package manifests, as the Windows build's tests check them, included by
# tests/windows/CMakeLists.txt after the archive they are made for.

# The Scoop and winget manifests that tools/release writes, made here from the archive check's
# zip for a repository of our choosing and checked against the package managers' published
# schemas, given as a folder in QUILLORY_PACKAGE_SCHEMAS when the tests run (the docs say where
# they come from). Without one they are reported as skipped, saying what they need; with it, the
# check still finds each planted fault.
set(manifests ${PROJECT_BINARY_DIR}/archive-check/manifests)
set(manifest_zip ${PROJECT_BINARY_DIR}/archive-check/release/${release_archive_name}.zip)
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
