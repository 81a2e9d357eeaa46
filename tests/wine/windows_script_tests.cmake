# The release's Windows scripts, run here under Windows' PowerShell 7 on Wine, included by
# tests/windows/CMakeLists.txt after the releases they run on.

# The release's own Windows test script, test_release.ps1, run here under Windows' PowerShell 7
# on Wine against the releases that release_tests.cmake makes, laid out as tools/release lays
# them out, with Windows' own cmdlets; and with a fault planted in a copy, each of which it must
# refuse with its own message. Windows PowerShell 5.1, which Wine lacks, is stood in for ("stand-in") or
# left as Wine has it ("wine").
function(add_release_script_test name fixture release windows_powershell expected)
  add_windows_test(release_script_${name} USES_CLIPBOARD WINDOWS_POWERSHELL FIXTURES ${fixture}
                   COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/run_release_script.sh
                           $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none} ${release}
                           ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/release-script/${name}
                           ${windows_powershell} ${ARGN})
  if(wine64_environment)
    set_tests_properties(release_script_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
  endif()
endfunction()
set(unsigned_release archive ${PROJECT_BINARY_DIR}/archive-check/release)
set(signed_release signed_archive ${signed}/release)
# The job summary: a paragraph a line.
add_release_script_test(passes_the_unsigned_release ${unsigned_release} stand-in
  "::warning title=Labelling not tested::.*ended with status 0\nJob summary:\nNot signed: quillory\\.exe, as BUILD-INFO\\.txt says\\.\n\nNot run: the end-to-end suite with a Russian keyboard \\(0419\\), as this runner gave a new program another keyboard\\.")
add_release_script_test(passes_the_signed_release ${signed_release} stand-in
  "Only the row SayQuoteHiQuote \\(QUILLORY_README_ROW\\)\n.*\\[  PASSED  \\] 3 tests\\..*ended with status 0\nJob summary:\nSigned: quillory\\.exe by CN=Quillory throwaway test signing, valid \\(under Wine, which checks the signature and its hash, not trust\\)\\.\n\nPassed: the end-to-end suite with a Russian keyboard \\(0419\\)\\.")
# Wine gives programs a Russian keyboard: the summary says the keyboard run ran.
set_tests_properties(release_script_passes_the_signed_release PROPERTIES ENVIRONMENT_MODIFICATION
  "${locale_settings_unset};LC_MESSAGES=set:ru_RU.UTF-8;QUILLORY_README_ROW=set:SayQuoteHiQuote")
# The signed release's run is the one that runs every program, the README's quoting table in one
# row, each of whose cells has quotes to keep: the quoting-table tests run every cell against the
# exe as built, which the archive's exe is but for its signature, and the archive's README is the
# project's (archive_unpack). The unsigned release's and the keyboard's runs check what the
# script says of the signature and the keyboard, and run only the end-to-end suite, whose
# keyboard run those are.
set_tests_properties(release_script_passes_the_unsigned_release PROPERTIES
                     ENVIRONMENT_MODIFICATION QUILLORY_RELEASE_PROGRAMS=set:end_to_end_tests)
# Wine's own Windows PowerShell cannot set a keyboard: said as such, apart from a runner that
# does not give it.
add_release_script_test(reports_a_keyboard_it_could_not_set ${unsigned_release} wine
  "::warning title=Keyboard not set::Could not set the keyboard: [^\n]+.*ended with status 0\nJob summary:\n[^\n]*\n\nCould not set the keyboard: [^\n]+\n\nNot run: the end-to-end suite with a Russian keyboard \\(0419\\), as the keyboard could not be set\\.")
set_tests_properties(release_script_reports_a_keyboard_it_could_not_set PROPERTIES
                     ENVIRONMENT_MODIFICATION QUILLORY_RELEASE_PROGRAMS=set:end_to_end_tests)
add_release_script_test(refuses_a_changed_byte_in_the_zip ${unsigned_release} stand-in
  "failed: [^\n]*Quillory-[^ ]*\\.zip has SHA-256 [0-9A-F]+, not [0-9a-f]+ as [^\n]*\\.zip\\.sha256 says\ntest_release\\.ps1 ended with status 1"
  zip-byte)
string(REPEAT 0 64 zero_hash)
add_release_script_test(refuses_an_exe_checksum_that_is_not_the_exes ${unsigned_release} stand-in
  "failed: [^\n]*quillory\\.exe has SHA-256 [0-9A-F]+, not ${zero_hash} as [^\n]*quillory\\.exe\\.sha256 says\ntest_release\\.ps1 ended with status 1"
  exe-checksum)
string(REPEAT f 64 other_fingerprint)
add_release_script_test(refuses_a_build_info_naming_another_certificate ${signed_release} stand-in
  "failed: quillory\\.exe is signed by certificate [0-9A-F]+, not ${other_fingerprint} as BUILD-INFO\\.txt says\ntest_release\\.ps1 ended with status 1"
  build-info-certificate)
add_release_script_test(refuses_a_signed_exe_changed_after_signing ${signed_release} stand-in
  "failed: quillory\\.exe's signature is HashMismatch: [^\n]*\ntest_release\\.ps1 ended with status 1"
  changed-after-signing ${signed}/changed-after-signing.exe)
# What the install trials' script can run here without a package manager, under Windows'
# PowerShell 7 on Wine: the release served on loopback, and each manifest's copy whose one
# change is its URL.
add_windows_test(package_install_script_serves_the_release_and_copies_the_manifests
                 WINDOWS_POWERSHELL FIXTURES manifests
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/run_package_install_script.sh
                         $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                         ${PROJECT_BINARY_DIR}/archive-check/release ${manifests}
                         ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/package-install-script)
if(wine64_environment)
  set_tests_properties(package_install_script_serves_the_release_and_copies_the_manifests
    PROPERTIES PASS_REGULAR_EXPRESSION
    "Prepared: the Scoop manifest's copy for [^\n]*, its one change the URL, and quillory\\.json downloaded while a client that sent nothing was connected\\.\n.*Scoop: [^\n]*ended with status 0\n.*Prepared: the Winget manifest's copy for [^\n]*, its one change the URL, and Quillory-[0-9.]+-win32\\.zip downloaded while a client that sent nothing was connected\\.\n.*Winget: [^\n]*ended with status 0")
endif()
# The Scoop trial with the real Scoop, from the folder QUILLORY_SCOOP names as it runs: install
# from the served release, run by name through the shim, the clipboard read back, uninstall.
# Each fault a user could meet fails it, with a summary line that says why.
function(add_scoop_trial_test name expected)
  add_windows_test(scoop_trial_${name} WINDOWS_POWERSHELL FIXTURES manifests
                   COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/run_scoop_trial.sh
                           $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                           ${PROJECT_BINARY_DIR}/archive-check/release ${manifests}
                           ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/scoop-trial/${name} ${ARGN})
  if(wine64_environment)
    set_tests_properties(scoop_trial_${name} PROPERTIES SKIP_RETURN_CODE 77
                         PASS_REGULAR_EXPRESSION "${expected}")
  endif()
endfunction()
add_scoop_trial_test(installs_runs_by_name_and_uninstalls
  "test_package_install\\.ps1 ended with status 0\nJob summary:\nPassed: installed with Scoop from the release's manifest, ran by its name, uninstalled\\.")
add_scoop_trial_test(fails_on_a_zip_changed_after_its_manifest
  "ended with status 1\nJob summary:\nFailed: installing with Scoop [^\n]*Hash check failed" zip-changed)
add_scoop_trial_test(fails_on_a_bin_the_zip_lacks
  "ended with status 1\nJob summary:\nFailed: installing with Scoop [^\n]*missing\\.exe" bin-missing)
add_scoop_trial_test(fails_where_the_server_lacks_the_zip
  "ended with status 1\nJob summary:\nFailed: installing with Scoop [^\n]*404" zip-not-served)
# An annotation keeps its whole text: a message of two lines with a % in it, and a title with
# : and , in it, arrive as one workflow command.
add_windows_test(annotation_keeps_its_whole_text WINDOWS_POWERSHELL
                 COMMAND bash -c ". \"$1\" && shift && run_windows_powershell \"$@\"" run
                         ${PROJECT_SOURCE_DIR}/tests/wine/windows_powershell.sh
                         $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                         ${PROJECT_SOURCE_DIR}/tests/wine/annotation_probe.ps1)
if(wine64_environment)
  set_tests_properties(annotation_keeps_its_whole_text PROPERTIES PASS_REGULAR_EXPRESSION
    "(^|\n)::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second\r?\n")
endif()
# The release's winget step, against stand-in wingets: one older than the manifests'
# ManifestVersion, which an update leaves as it is, passes with a warning that names both
# versions, its update given the step's token; a current one validates them, and refuses a copy
# whose files disagree; an update that never returns is stopped at the bound, and a winget that
# cannot start is named, each with a warning and a pass.
function(add_winget_validate_test name winget_version expected)
  add_windows_test(winget_step_${name} WINDOWS_POWERSHELL FIXTURES manifests
                   COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/run_winget_validate_script.sh
                           $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                           ${manifests}/winget ${PROJECT_BINARY_DIR}
                           ${PROJECT_BINARY_DIR}/winget-step/${name}
                           ${winget_version} ${ARGN})
  if(wine64_environment)
    set_tests_properties(winget_step_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
  endif()
endfunction()
set(not_validated " The manifests are not validated by winget here; the release's own check held them to winget's schemas\\.")
set(winget_too_old "winget 1\\.6\\.10121 cannot read the manifests' ManifestVersion 1\\.10\\.0, and")
add_winget_validate_test(passes_with_a_warning_where_winget_is_too_old 1.6.10121
  "Stand-in Repair-WinGetPackageManager: -AllUsers -Latest -Force \\(GH_TOKEN given, 14 characters\\).*::warning title=winget too old for the manifests::${winget_too_old} after an update it is winget 1\\.6\\.10121\\.${not_validated}\nvalidate_winget_manifests\\.ps1 ended with status 0\nJob summary:\nNot validated by winget: ${winget_too_old} after an update it is winget 1\\.6\\.10121\\.${not_validated}")
add_winget_validate_test(passes_where_a_current_winget_validates 1.12.460
  "Manifest validation succeeded\\..*validate_winget_manifests\\.ps1 ended with status 0\nJob summary:\nPassed: winget 1\\.12\\.460 validates the winget manifests\\.")
add_winget_validate_test(fails_where_a_current_winget_refuses 1.12.460
  "Manifest Error: Field: PackageVersion .*validate_winget_manifests\\.ps1 ended with status 1\nJob summary:\nFailed: winget 1\\.12\\.460 refuses the winget manifests"
  inconsistent)
add_winget_validate_test(passes_with_a_warning_where_the_update_never_returns 1.6.10121
  "waiting for ever.*::warning title=winget too old for the manifests::${winget_too_old} it could not be brought up to date: the update did not end within 5 s, and was stopped\\.${not_validated}\nvalidate_winget_manifests\\.ps1 ended with status 0\n"
  update-never-returns)
add_winget_validate_test(passes_with_a_warning_where_winget_cannot_start FailsToStart
  "::warning title=winget could not be run::winget could not be run or read: Program 'winget\\.exe' failed to run: The file cannot be accessed by the system; the manifests' ManifestVersion is 1\\.10\\.0\\.${not_validated}\nvalidate_winget_manifests\\.ps1 ended with status 0\n")
# The install trials' parts under a pwsh step's 'Stop' preference: Scoop, run as a user's shell
# runs it, goes on after an error of its own; Scoop's installer is taken only when it cloned
# Scoop, and its zip fallback is named as such; the release server serves a download after clients
# that reset, and its warnings reach the log.
add_windows_test(package_install_support_runs_scoop_as_a_user_and_outlasts_resets
                 WINDOWS_POWERSHELL FIXTURES archive
                 COMMAND bash -c ". \"$1\" && shift && run_windows_powershell \"$1\" \"$2\" \"$3\" -Release \"$(windows_path \"$4\")\" -Work \"$(windows_path \"$5\")\"" run
                         ${PROJECT_SOURCE_DIR}/tests/wine/windows_powershell.sh
                         $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                         ${PROJECT_SOURCE_DIR}/tests/wine/package_install_support_probe.ps1
                         ${PROJECT_BINARY_DIR}/archive-check/release
                         ${PROJECT_BINARY_DIR}/package-install-support)
if(wine64_environment)
  set_tests_properties(package_install_support_runs_scoop_as_a_user_and_outlasts_resets
    PROPERTIES PASS_REGULAR_EXPRESSION
    "Stand-in Scoop: an error it goes on after.*Stand-in Scoop: install quillory done\r?\nInvoke-Scoop succeeded\r?\nAn installer that clones: taken\r?\n.*An installer that falls back to its zips: Scoop's installer fell back to downloading zip files of Scoop's default branch, as it does when git is missing or its clone of Scoop fails: they hold no git history, so Scoop cannot be moved to its release\r?\n.*An installer that gives up: Scoop's installer gave up \\(status 1\\)\r?\nThe zip was downloaded after the resetting clients\r?\n.*WARNING: The release server could not [^\n]*\nThe release server stopped")
endif()
# No Wine program holds a test's output open: here Wine's services start late, with Windows'
# PowerShell, and so inherit its output, which must still end when it does.
add_windows_test(wine_services_started_late_hold_no_test_output WINDOWS_POWERSHELL TIMEOUT 90
                 COMMAND bash -c "wineserver -k && wineserver -p </dev/null >/dev/null 2>&1 && . \"$1\" && shift && run_windows_powershell \"$@\"" run
                         ${PROJECT_SOURCE_DIR}/tests/wine/windows_powershell.sh
                         $<TARGET_FILE:run_in_console> ${windows_pwsh_or_none}
                         ${PROJECT_SOURCE_DIR}/tests/wine/annotation_probe.ps1)
if(wine64_environment)
  set_tests_properties(wine_services_started_late_hold_no_test_output PROPERTIES
    PASS_REGULAR_EXPRESSION "::warning title=Planted")
endif()
