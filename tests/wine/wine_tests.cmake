# The Wine side of the Windows build's tests, included by tests/windows/CMakeLists.txt: the Wine
# prefixes and their servers, add_windows_test, which every test of a Windows program is added
# by, and the check that holds the tests to it.

# Every test that runs Windows programs is added by add_windows_test: under Wine, in the build
# tree's prefix (the settings of tools/wine_env.sh), with its Wine server kept from the first
# such test to the last, or, when it reads or writes the clipboard (USES_CLIPBOARD), in one of
# the clipboards' prefixes below, taking turns with the others on that clipboard. Each is
# labelled windows_program, and clipboard too, which windows_tests_get_their_wine_settings
# holds them to. With WINDOWS_POWERSHELL the test runs in a 64-bit prefix of its own instead
# (tests/wine/wine64_prefix.sh), where Windows' PowerShell 7 runs (and the 32-bit programs
# through WoW64, as on 64-bit Windows), with its own server and clipboard, side by side with the
# others and taking turns with none; labelled wine64 too.
# A program of ours that a test runs must be on the runners' list too (runner_programs, in
# tests/windows/CMakeLists.txt), or be given WINE_ONLY with the reason the runners do not run it.
# A hang is named within minutes: each has a timeout a few times its length on 2 cores, 90 s, or
# 180 s with WINDOWS_POWERSHELL, unless given.
#   add_windows_test(<name> [USES_CLIPBOARD] [WINDOWS_POWERSHELL] [FIXTURES <fixture>...]
#                    [WORKING_DIRECTORY <folder>] [WINE_ONLY <reason>] [TIMEOUT <seconds>]
#                    COMMAND <command>...)

# The settings of tools/wine_env.sh, read from its wine_settings and wine64_settings lines, and
# the build's prefix.
foreach(settings wine_settings wine64_settings)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tools/wine_env.sh ${settings} REGEX "^${settings}=\\(")
  string(REGEX REPLACE "^${settings}=\\((.*)\\)$" "\\1" ${settings} "${${settings}}")
  separate_arguments(${settings} UNIX_COMMAND "${${settings}}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/wine_env.sh)
set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${wine_settings})
# The clipboard tests take turns on a few clipboards rather than one, so that three turns go on
# at once: each clipboard is a 32-bit prefix with a server of its own, the build tree's prefix
# the first, and a lock of its own (clipboard, clipboard-2, clipboard-3). add_windows_test gives
# each clipboard test the next clipboard in turn.
set(wine_clipboards 3)
set(wine_clipboard_prefixes ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_clipboard_locks clipboard)
foreach(number RANGE 2 ${wine_clipboards})
  list(APPEND wine_clipboard_prefixes ${CMAKE_BINARY_DIR}/wineprefix-${number})
  list(APPEND wine_clipboard_locks clipboard-${number})
endforeach()
set(wine_other_clipboard_prefixes ${wine_clipboard_prefixes})
list(POP_FRONT wine_other_clipboard_prefixes)
# The prefixes are made by the build, beside the compiling, rather than by the first tests,
# which would wait for them; a test remakes one that is gone.
set(wine_prefixes_made "")
foreach(prefix IN LISTS wine_clipboard_prefixes)
  add_custom_command(OUTPUT ${prefix}/.set-up
                     COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wine_settings}
                             ${PROJECT_SOURCE_DIR}/tools/wine_server.sh prepare
                     COMMENT "Making the Wine prefix ${prefix} (the first time, several seconds)"
                     VERBATIM)
  list(APPEND wine_prefixes_made ${prefix}/.set-up)
endforeach()
add_test(NAME wine_server_start
         COMMAND ${PROJECT_SOURCE_DIR}/tools/wine_server.sh restart ${wine_other_clipboard_prefixes})
add_test(NAME wine_server_stop
         COMMAND ${PROJECT_SOURCE_DIR}/tools/wine_server.sh stop ${wine_other_clipboard_prefixes})
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine_server)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_server)
# A new prefix takes half a minute to set up.
set_tests_properties(wine_server_start wine_server_stop PROPERTIES ENVIRONMENT "${wine_environment}"
                     TIMEOUT 180)

# Windows' PowerShell 7, from the PowerShell package that tools/setup installs where the .NET SDK
# is, and the Windows .NET root it runs on (DOTNET_ROOT, as a Windows path); a build sees them
# again when tools/setup moves them, and a test that finds them gone says to configure again.
# Its prefixes keep mscoree (tools/wine_env.sh); W^X is off, without which Wine 8's .NET
# crashes ("Internal CLR error") after a few failed command look-ups. Its folder is on Wine's
# PATH, as an installation puts it on a user's. No colours, which would wrap its messages in
# escapes. .NET compiles a method again, optimised, once it has been called often and startup's
# compiling has paused for a moment: a test's PowerShell lives a few seconds, so that second
# compile was a fifth of its CPU for nothing. Here it waits a minute, which none of them lives
# past. Each test's prefix is made from one template, made once for the build tree.
file(GLOB windows_pwsh CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/build/powershell/.store/powershell/*/powershell/*/tools/net*/any/win/pwsh.exe)
file(GLOB windows_dotnet_fxr CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/build/windows-dotnet/root/host/fxr/*/hostfxr.dll)
set(windows_pwsh_or_none none)
set(wine64_environment "")
set(wine64_template ${CMAKE_BINARY_DIR}/wineprefix64)
set(wine64_prefixes ${CMAKE_BINARY_DIR}/wine64-prefixes)
set(run_in_wine64_prefix ${PROJECT_SOURCE_DIR}/tests/wine/wine64_prefix.sh run ${wine64_template})
if(windows_pwsh AND windows_dotnet_fxr)
  list(GET windows_pwsh 0 windows_pwsh)
  list(GET windows_dotnet_fxr 0 windows_dotnet_fxr)
  cmake_path(GET windows_pwsh PARENT_PATH windows_pwsh_folder)
  string(REPLACE "/" "\\" windows_pwsh_path "Z:${windows_pwsh}")
  string(REPLACE "/" "\\" windows_pwsh_folder "Z:${windows_pwsh_folder}")
  string(REPLACE "/" "\\" windows_dotnet_root "Z:${PROJECT_SOURCE_DIR}/build/windows-dotnet/root")
  set(windows_pwsh_or_none ${windows_pwsh_path})
  set(wine64_environment ${wine64_settings} DOTNET_ROOT=${windows_dotnet_root}
      DOTNET_EnableWriteXorExecute=0 DOTNET_TC_CallCountingDelayMs=60000
      POWERSHELL_TELEMETRY_OPTOUT=1 DOTNET_CLI_TELEMETRY_OPTOUT=1 NO_COLOR=1
      WINEPATH=${windows_pwsh_folder})
  set(make_wine64_template ${PROJECT_SOURCE_DIR}/tests/wine/wine64_prefix.sh template
                           ${wine64_template} ${windows_pwsh} ${windows_dotnet_fxr})
  add_custom_command(OUTPUT ${wine64_template}/.set-up
                     COMMAND ${CMAKE_COMMAND} -E env ${wine64_environment}
                             WINEPREFIX=${wine64_template} ${make_wine64_template}
                     COMMENT "Making the 64-bit Wine prefixes' template (the first time, half a minute)"
                     VERBATIM)
  list(APPEND wine_prefixes_made ${wine64_template}/.set-up)
  # Within the first server's time, which holds the build tree's lock.
  add_test(NAME wine64_prefix COMMAND ${make_wine64_template})
  set_tests_properties(wine64_prefix PROPERTIES FIXTURES_SETUP wine64_prefix
                       ENVIRONMENT "${wine64_environment};WINEPREFIX=${wine64_template}"
                       FIXTURES_REQUIRED wine_server TIMEOUT 180)
endif()

add_custom_target(wine_prefixes ALL DEPENDS ${wine_prefixes_made})

function(add_windows_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "USES_CLIPBOARD;WINDOWS_POWERSHELL"
                        "WORKING_DIRECTORY;WINE_ONLY;TIMEOUT" "FIXTURES;COMMAND")
  if(NOT test_TIMEOUT)
    set(test_TIMEOUT 90)
    if(test_WINDOWS_POWERSHELL)
      set(test_TIMEOUT 180)
    endif()
  endif()
  # The program it runs, which the runners must run too unless it is Wine's alone, with why.
  list(GET test_COMMAND 0 program)
  if(TARGET ${program})
    set_property(GLOBAL APPEND PROPERTY quillory_windows_test_programs ${program})
    if(test_WINE_ONLY)
      set_property(GLOBAL APPEND PROPERTY quillory_wine_only_programs "${program}: ${test_WINE_ONLY}")
    endif()
  endif()
  set(folder "")
  if(test_WORKING_DIRECTORY)
    set(folder WORKING_DIRECTORY ${test_WORKING_DIRECTORY})
  endif()
  set(labels windows_program)
  set(environment "${wine_environment}")
  set(server wine_server)
  if(test_WINDOWS_POWERSHELL)
    if(NOT wine64_environment)
      # Reported as skipped, by name, with what it needs.
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo
               "Not run: Windows' PowerShell is needed (tools/setup installs it where the .NET SDK is)")
      set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "Not run: ")
      return()
    endif()
    list(APPEND labels wine64)
    set(environment "${wine64_environment};WINEPREFIX=${wine64_prefixes}/${name}")
    set(server "wine_server;wine64_prefix")
    # Run by the script, which is given a target's file and Wine, which ctest adds only to a
    # command that starts with the target.
    if(TARGET ${program})
      list(POP_FRONT test_COMMAND)
      list(PREPEND test_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program}>)
    endif()
    set(test_COMMAND ${run_in_wine64_prefix} ${test_COMMAND})
  endif()
  add_test(NAME ${name} COMMAND ${test_COMMAND} ${folder})
  if(test_USES_CLIPBOARD)
    list(APPEND labels clipboard)
    if(NOT test_WINDOWS_POWERSHELL)
      # The next clipboard in turn, and its lock.
      get_property(turn GLOBAL PROPERTY quillory_clipboard_turn)
      if(NOT turn)
        set(turn 0)
      endif()
      math(EXPR next_turn "(${turn} + 1) % ${wine_clipboards}")
      set_property(GLOBAL PROPERTY quillory_clipboard_turn ${next_turn})
      list(GET wine_clipboard_prefixes ${turn} prefix)
      list(GET wine_clipboard_locks ${turn} lock)
      set(environment WINEPREFIX=${prefix} ${wine_settings})
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${lock})
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}"
                       FIXTURES_REQUIRED "${server};${test_FIXTURES}" LABELS "${labels}"
                       TIMEOUT ${test_TIMEOUT})
endfunction()

# What a test that sets its own locales unsets first, so that only its own count.
set(locale_settings_unset "LC_ALL=unset:;LANGUAGE=unset:;LANG=unset:")

# The tests of Windows programs have what add_windows_test gives them, and no test runs a
# Windows program without it.
# Each list reaches the check whole, as one argument, its items joined by "|": a test's command
# would split it at its semicolons, and the check would see its first item alone.
foreach(list wine_environment wine_clipboard_prefixes wine_clipboard_locks wine64_environment
             run_in_wine64_prefix)
  string(REPLACE ";" "|" ${list}_joined "${${list}}")
endforeach()
set(check_windows_test_settings ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND}
    -DWINE_ENVIRONMENT=${wine_environment_joined}
    -DWINE_CLIPBOARD_PREFIXES=${wine_clipboard_prefixes_joined}
    -DWINE_CLIPBOARD_LOCKS=${wine_clipboard_locks_joined}
    -DWINE64_ENVIRONMENT=${wine64_environment_joined} -DWINE64_PREFIXES=${wine64_prefixes}
    -DRUN_IN_WINE64_PREFIX=${run_in_wine64_prefix_joined}
    -P ${PROJECT_SOURCE_DIR}/tests/wine/check_windows_test_settings.cmake)
add_test(NAME windows_tests_get_their_wine_settings
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} ${check_windows_test_settings})
# Planted in a test list of its own: a shell that starts Wine, a clipboard test without its
# lock, one on the second clipboard with the first's lock, a test without one of the Wine
# settings, and a 64-bit test in the 32-bit prefix, as a test in a shared one would be.
set(planted_tests ${PROJECT_BINARY_DIR}/planted-windows-tests)
list(GET wine_clipboard_prefixes 1 second_clipboard_prefix)
set(second_clipboard_environment "WINEPREFIX=${second_clipboard_prefix};${wine_settings}")
set(environment_without_debug ${wine_environment})
list(FILTER environment_without_debug EXCLUDE REGEX "^WINEDEBUG=")
file(WRITE ${planted_tests}/CTestTestfile.cmake
"add_test(shell_starting_wine sh -c \"cd /tmp && wine cmd /c exit\")
add_test(clipboard_test_without_its_lock true)
set_tests_properties(clipboard_test_without_its_lock PROPERTIES
  LABELS \"windows_program;clipboard\" FIXTURES_REQUIRED wine_server)
add_test(windows_test_without_wine_quiet true)
set_tests_properties(windows_test_without_wine_quiet PROPERTIES
  LABELS windows_program FIXTURES_REQUIRED wine_server ENVIRONMENT \"${environment_without_debug}\")
add_test(clipboard_test_with_another_clipboards_lock true)
set_tests_properties(clipboard_test_with_another_clipboards_lock PROPERTIES
  LABELS \"windows_program;clipboard\" FIXTURES_REQUIRED wine_server RESOURCE_LOCK clipboard
  ENVIRONMENT \"${second_clipboard_environment}\")
add_test(powershell_test_in_a_shared_prefix true)
set_tests_properties(powershell_test_in_a_shared_prefix PROPERTIES
  LABELS \"windows_program;wine64;clipboard\" FIXTURES_REQUIRED wine_server
  ENVIRONMENT \"WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix\")
")
add_test(NAME windows_test_settings_check_finds_each_planted_fault
         COMMAND ${CMAKE_COMMAND} -DBUILD=${planted_tests} ${check_windows_test_settings})
# CMake wraps the message where the lines' lengths put the breaks.
string(REPLACE " " "[ \n]+" planted_findings
  "shell_starting_wine runs a Windows program but was not added by add_windows_test.*clipboard_test_without_its_lock uses the clipboard without its lock clipboard.*windows_test_without_wine_quiet runs without WINEDEBUG=-all.*clipboard_test_with_another_clipboards_lock uses the clipboard without its lock clipboard-2.*powershell_test_in_a_shared_prefix does not run in a 64-bit prefix and server of its own.*powershell_test_in_a_shared_prefix does not need the wine64_prefix fixture")
set_tests_properties(windows_test_settings_check_finds_each_planted_fault PROPERTIES
                     PASS_REGULAR_EXPRESSION "${planted_findings}")
