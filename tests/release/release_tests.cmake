# The exe and the release, as the Windows build's tests check them, included by
# tests/windows/CMakeLists.txt: the exe check and its reproducibility, the archive and a user's
# check of its build info, and the signing path.

# LLVM's reader of the headers and imports, and its disassembler; tools/setup installs them.
find_program(LLVM_READOBJ llvm-readobj REQUIRED)
find_program(LLVM_OBJDUMP llvm-objdump REQUIRED)
# The exe's budget and the signature's allowance (the top CMakeLists.txt), a console exe's header
# flags, and nothing that Windows XP SP3 lacks. The check's settings are written once, for these
# tests and for tools/pack_release, which checks the exe it packed with them; the exe to check
# follows, then -P check_exe.cmake.
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/check_exe_settings.cmake CONTENT
"set(READOBJ ${LLVM_READOBJ})
set(OBJDUMP ${LLVM_OBJDUMP})
set(OSSLSIGNCODE ${OSSLSIGNCODE})
set(REFERENCE $<TARGET_FILE:bench_reference>)
set(MAX_BYTES ${QUILLORY_EXE_MAX_BYTES})
set(MAX_RATIO_PERCENT ${QUILLORY_EXE_MAX_RATIO_PERCENT})
if(NOT DEFINED SIGNATURE_MAX_BYTES)
  set(SIGNATURE_MAX_BYTES ${QUILLORY_SIGNATURE_MAX_BYTES})
endif()
")
set(check_exe ${CMAKE_COMMAND} -DSETTINGS=${PROJECT_BINARY_DIR}/check_exe_settings.cmake)
add_test(NAME exe_is_small_pe32_that_starts_on_xp
         COMMAND ${check_exe} -DEXE=$<TARGET_FILE:quillory>
                 -P ${PROJECT_SOURCE_DIR}/tests/release/check_exe.cmake)
# The argument arrives as typed whatever the toolchain's default: the switch is our own.
add_test(NAME exe_takes_wildcard_setting_from_our_source
         COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/quillory.map
                 -P ${PROJECT_SOURCE_DIR}/tests/release/check_wildcard_setting.cmake)
# libfaketime's wrapper moves the second build's clock; tools/setup installs it.
find_program(FAKETIME faketime REQUIRED)
add_test(NAME exe_builds_reproducibly
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DOUT=${PROJECT_BINARY_DIR}/reproducibility-check -DEXE=$<TARGET_FILE:quillory>
                 -DGENERATOR=${CMAKE_GENERATOR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
                 -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DFAKETIME=${FAKETIME} -DLOCALE=de_DE.UTF-8
                 -P ${PROJECT_SOURCE_DIR}/tests/release/check_reproducible.cmake)

# The release archive, unpacked (the end-to-end suite runs against its exe, a row of
# tests/wine/cases.py), whose build info must name these Debian packages as installed: the compiler and its runtime, binutils, the
# mingw-w64 runtime and headers, CMake and Ninja.
set(toolchain_packages g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
                       mingw-w64-i686-dev mingw-w64-common cmake ninja-build)
add_test(NAME archive_unpack
         COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DCPACK_CONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
                 -DOUT=${PROJECT_BINARY_DIR}/archive-check -DEXE=$<TARGET_FILE:quillory>
                 -DZIP_NAME=${release_archive_name}.zip -DSOURCE=${PROJECT_SOURCE_DIR}
                 "-DREPOSITORY=${QUILLORY_GITHUB_REPOSITORY}" "-DPACKAGES=${toolchain_packages}"
                 -P ${PROJECT_SOURCE_DIR}/tests/release/unpack_archive.cmake)
# A user's check of a release's build info, and the exe checks on the signed exe, are rows of
# tests/checks.py, which need these fixtures.
set_tests_properties(archive_unpack PROPERTIES FIXTURES_SETUP archive)
# A certificate in the caller's environment would sign this archive: it is the unsigned one.
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/sign_exe --settings
                OUTPUT_VARIABLE signing_settings OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "=unset:;" signing_settings_unset "${signing_settings}=unset:")
set_tests_properties(archive_unpack PROPERTIES ENVIRONMENT_MODIFICATION
                     "${signing_settings_unset}")

# The signing path, with a throwaway self-signed certificate and with a signing command of the
# tests' own: the archive signed and checked, the signed exe end to end and through the exe
# check that tools/pack_release runs on what it packed (its image within the budget, one signature
# within its allowance, and without it the exe as built), and a user's check of it, which
# refuses an exe changed after signing or signed by another certificate than the build info
# names.
set(signed ${PROJECT_BINARY_DIR}/signed-archive-check)
add_test(NAME signed_archive_unpack
         COMMAND ${PROJECT_SOURCE_DIR}/tests/release/check_signed_archive.sh ${CMAKE_CPACK_COMMAND}
                 ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${signed} $<TARGET_FILE:quillory>
                 ${release_archive_name}.zip ${PROJECT_SOURCE_DIR}/build)
set_tests_properties(signed_archive_unpack PROPERTIES FIXTURES_SETUP signed_archive)
# The releases the Windows cases run on, each case on a copy of one: gathered as tools/pack_release
# gathers the one it publishes (cmake/gather_release.cmake), the unsigned one with its manifests.
add_test(NAME release_gathered
         COMMAND ${CMAKE_COMMAND} -DPACKED=${PROJECT_BINARY_DIR}/archive-check/release
                 -DMANIFESTS=${PROJECT_BINARY_DIR}/archive-check/manifests
                 -DBUILD=${PROJECT_BINARY_DIR} -DOUT=${PROJECT_BINARY_DIR}/archive-check/gathered
                 -P ${PROJECT_SOURCE_DIR}/cmake/gather_release.cmake)
set_tests_properties(release_gathered PROPERTIES FIXTURES_SETUP release
                     FIXTURES_REQUIRED "archive;manifests")
add_test(NAME signed_release_gathered
         COMMAND ${CMAKE_COMMAND} -DPACKED=${signed}/release -DBUILD=${PROJECT_BINARY_DIR}
                 -DOUT=${signed}/gathered -P ${PROJECT_SOURCE_DIR}/cmake/gather_release.cmake)
set_tests_properties(signed_release_gathered PROPERTIES FIXTURES_SETUP signed_release
                     FIXTURES_REQUIRED signed_archive)
# What a program that the test run starts finds in its environment: no signing setting, which
# tools/release keeps for the signing alone; it names any it finds, never its value. It runs in
# every tools/release, whose test run this is.
add_test(NAME test_run_environment_holds_no_signing_setting
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/record_test_environment.sh
                 ${PROJECT_BINARY_DIR}/test-run-environment.txt)
# tools/release's packing with a certificate, as an owner's release job runs it, in a staged copy
# of the checkout.
add_test(NAME signed_release_made_by_tools_release
         COMMAND ${PROJECT_SOURCE_DIR}/tests/release/check_signed_release.sh ${PROJECT_SOURCE_DIR}
                 ${PROJECT_BINARY_DIR}/signed-release-check)
# It runs inside every release job, and so does its packing: with GitHub's variables.
set_tests_properties(signed_release_made_by_tools_release PROPERTIES TIMEOUT 300
                     ENVIRONMENT "${github_job_environment}")
