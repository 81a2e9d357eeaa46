# The Windows build's cases under Wine, included by tests/windows/CMakeLists.txt once the
# programs and the releases they run on are known. tests/wine/drive.py runs each row of
# tests/wine/cases.py, and owns all that Wine needs: no test here starts Wine without it. This
# writes the build tree's settings for it, makes its prefixes beside the compiling, and registers
# one test for each row it lists, with the row's labels, clipboard lock, fixtures and timeout.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/tests/wine/cases.py ${PROJECT_SOURCE_DIR}/tests/wine/drive.py
             ${PROJECT_SOURCE_DIR}/tests/windows/runner_programs.txt)

# Windows' PowerShell 7, from the PowerShell package that tools/setup installs where the .NET SDK
# is, and the Windows .NET root it runs on; a build sees them again when tools/setup moves them.
file(GLOB windows_pwsh CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/build/powershell/.store/powershell/*/powershell/*/tools/net*/any/win/pwsh.exe)
file(GLOB windows_dotnet_fxr CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/build/windows-dotnet/root/host/fxr/*/hostfxr.dll)
set(powershell_settings "{}")
if(windows_pwsh AND windows_dotnet_fxr)
  list(GET windows_pwsh 0 windows_pwsh)
  list(GET windows_dotnet_fxr 0 windows_dotnet_fxr)
  set(powershell_settings "{\"pwsh\": \"${windows_pwsh}\", \"hostfxr\": \"${windows_dotnet_fxr}\",
    \"dotnet_root\": \"${PROJECT_SOURCE_DIR}/build/windows-dotnet/root\"}")
endif()

# The programs the cases run: the runners' (runner_programs, read by tests/windows/CMakeLists.txt).
set(program_settings "")
foreach(program IN LISTS runner_programs)
  string(APPEND program_settings "\"${program}\": \"$<TARGET_FILE:${program}>\", ")
endforeach()
string(REGEX REPLACE ", $" "" program_settings "${program_settings}")

# The clipboards the clipboard cases take turns on: the build tree's prefix first.
set(wine_clipboard_prefixes ${PROJECT_BINARY_DIR}/wineprefix ${PROJECT_BINARY_DIR}/wineprefix-2
    ${PROJECT_BINARY_DIR}/wineprefix-3)
list(JOIN wine_clipboard_prefixes "\", \"" clipboard_settings)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/windows-cases.json CONTENT
"{\"source\": \"${PROJECT_SOURCE_DIR}\", \"build\": \"${PROJECT_BINARY_DIR}\",
  \"version\": \"${PROJECT_VERSION}\",
  \"build_prefix\": \"${PROJECT_BINARY_DIR}/wineprefix\",
  \"clipboard_prefixes\": [\"${clipboard_settings}\"],
  \"wine64_template\": \"${PROJECT_BINARY_DIR}/wineprefix64\",
  \"wine64_prefixes\": \"${PROJECT_BINARY_DIR}/wine64-prefixes\",
  \"programs\": {${program_settings}},
  \"powershell\": ${powershell_settings},
  \"paths\": {\"unsigned_release\": \"${PROJECT_BINARY_DIR}/archive-check/gathered\",
            \"signed_release\": \"${PROJECT_BINARY_DIR}/signed-archive-check/gathered\",
            \"signed\": \"${PROJECT_BINARY_DIR}/signed-archive-check\"}}
")

# The prefixes are made by the build, beside the compiling, rather than by the first cases,
# which would wait for them; a case remakes one that is gone.
set(wine_prefixes_made "")
foreach(prefix IN LISTS wine_clipboard_prefixes)
  add_custom_command(OUTPUT ${prefix}/.set-up COMMAND ${drive} prefix ${prefix}
                     COMMENT "Making the Wine prefix ${prefix} (the first time, several seconds)"
                     VERBATIM)
  list(APPEND wine_prefixes_made ${prefix}/.set-up)
endforeach()
if(windows_pwsh AND windows_dotnet_fxr)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/wineprefix64/.set-up
                     COMMAND ${drive} template WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                     DEPENDS ${PROJECT_BINARY_DIR}/windows-cases.json
                     COMMENT "Making the 64-bit Wine prefixes' template (the first time, half a minute)"
                     VERBATIM)
  list(APPEND wine_prefixes_made ${PROJECT_BINARY_DIR}/wineprefix64/.set-up)
  # Within the clipboards' servers' time, which holds the build tree's lock.
  add_test(NAME wine64_prefix COMMAND ${drive} template WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(wine64_prefix PROPERTIES FIXTURES_SETUP wine64_prefix
                       FIXTURES_REQUIRED wine_server TIMEOUT 180)
endif()
add_custom_target(wine_prefixes ALL DEPENDS ${wine_prefixes_made})

# The clipboards' servers, kept from the first case to the last: one clipboard each for a whole
# run. A new prefix takes half a minute to set up.
add_test(NAME wine_server_start COMMAND ${drive} servers start WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
add_test(NAME wine_server_stop COMMAND ${drive} servers stop WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine_server TIMEOUT 180)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_server TIMEOUT 180)

# A test for each row, whose fixtures must be ones that a test of this folder sets up.
fixtures_set_up_here(fixtures_set_up)
list(JOIN fixtures_set_up "," fixtures_set_up)
execute_process(COMMAND ${drive} list --fixtures "${fixtures_set_up}" OUTPUT_VARIABLE cases
                COMMAND_ERROR_IS_FATAL ANY)
string(JSON last_case LENGTH "${cases}")
math(EXPR last_case "${last_case} - 1")
foreach(index RANGE ${last_case})
  string(JSON case GET "${cases}" ${index})
  string(JSON name GET "${case}" name)
  string(JSON lock GET "${case}" lock)
  string(JSON timeout GET "${case}" timeout)
  foreach(list labels fixtures)
    set(${list} "")
    string(JSON count LENGTH "${case}" ${list})
    math(EXPR last "${count} - 1")
    foreach(item RANGE ${last})
      string(JSON value GET "${case}" ${list} ${item})
      list(APPEND ${list} ${value})
    endforeach()
  endforeach()
  add_test(NAME ${name} COMMAND ${drive} run ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" FIXTURES_REQUIRED "${fixtures}"
                       TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
  if(lock)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${lock})
  endif()
endforeach()

# Right by construction: no test starts Wine or a Windows program but through the driver; and
# the check names each planted one that does, in a test list of its own.
add_test(NAME windows_tests_start_wine_only_through_the_driver
         COMMAND ${drive} check-registered ${PROJECT_BINARY_DIR})
