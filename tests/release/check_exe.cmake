cmake_minimum_required(VERSION 3.25)
# Checks the built exe: PE32 for i386, within its size budget and its ratio to the plain C
# reference, marked for Windows XP, with a console exe's usual header flags, and importing only
# functions that Windows XP SP3 has. A signed exe's budget is for its image, the bytes before its
# certificate table; the table must hold exactly one signature, within SIGNATURE_MAX_BYTES.
# With AS_BUILT, the exe (without its signature, osslsigncode removing it) must be that one.
# SETTINGS is the build's check_exe_settings.cmake: the tools, the reference, the budget and the
# allowance (a SIGNATURE_MAX_BYTES given here stands).
# cmake -DSETTINGS=<build>/check_exe_settings.cmake -DEXE=... [-DAS_BUILT=<exe>] -P check_exe.cmake
# Each refusal's message starts with a blank, which keeps CMake from wrapping it: it reads, and its
# tests hold it, whole.

include(${SETTINGS})

# What XP SP3 exports, for the functions a mingw-w64 exe of this kind can import. KERNEL32 and
# USER32: each function's "Minimum supported client" in Microsoft's Win32 API reference
# (learn.microsoft.com) is Windows 2000 Professional or Windows XP. msvcrt: Microsoft documents
# the C runtime per Visual C++ release, not per Windows; these are all in the Visual C++ 6.0 run-
# time library reference, whose msvcrt.dll every Windows from 2000 on ships, and the start-up
# entries (__getmainargs, __p__acmdln, ...) in its "CRT global variables" pages.
set(xp_kernel32
    DeleteCriticalSection EnterCriticalSection ExitProcess FreeLibrary GetCurrentProcess
    GetCurrentProcessId GetCurrentThreadId GetLastError GetModuleHandleA GetModuleHandleW
    GetProcAddress GetStartupInfoA GetSystemDefaultLCID GetSystemTimeAsFileTime GetTickCount
    GlobalAlloc GlobalFree GlobalLock GlobalUnlock InitializeCriticalSection
    LeaveCriticalSection LoadLibraryA LoadLibraryW QueryPerformanceCounter
    SetUnhandledExceptionFilter Sleep TerminateProcess TlsAlloc TlsFree TlsGetValue TlsSetValue
    UnhandledExceptionFilter VirtualProtect VirtualQuery)
set(xp_user32 CloseClipboard EmptyClipboard OpenClipboard SetClipboardData)
set(xp_msvcrt
    __dllonexit __getmainargs __initenv __lconv_init __p__acmdln __p__commode __p__environ
    __p__fmode __set_app_type __setusermatherr _amsg_exit _cexit _errno _exit _fmode _initterm
    _iob _lock _onexit _unlock abort atexit calloc exit fflush fprintf fputc fputs free fwrite
    malloc memcpy memmove memset realloc signal strlen strncmp vfprintf)

# llvm-readobj prints the PE headers and the import table as structured fields, in a form that
# stays the same from one LLVM release to the next.
execute_process(COMMAND ${READOBJ} --file-headers --coff-imports ${EXE}
                OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR " ${READOBJ} could not read ${EXE}")
endif()
if(NOT headers MATCHES "Format: COFF-i386" OR NOT headers MATCHES "Machine: IMAGE_FILE_MACHINE_I386")
  message(FATAL_ERROR " ${EXE} is not a PE32 i386 image")
endif()
if(NOT headers MATCHES "Magic: 0x10B")
  message(FATAL_ERROR " ${EXE} has no PE32 optional header")
endif()

# XP is Windows 5.1: a loader refuses an image that asks for a later version.
foreach(field OperatingSystem Subsystem)
  string(REGEX MATCH "Major${field}Version: ([0-9]+)" _ "${headers}")
  set(major ${CMAKE_MATCH_1})
  string(REGEX MATCH "Minor${field}Version: ([0-9]+)" _ "${headers}")
  set(minor ${CMAKE_MATCH_1})
  if("${major}.${minor}" VERSION_GREATER 5.1)
    message(FATAL_ERROR " ${EXE} needs ${field} version ${major}.${minor}, above XP's 5.1")
  endif()
endforeach()

# The DLL characteristics MSVC's linker sets for a console exe: relocatable, no-execute data,
# terminal-server aware, and no structured exception handler, which the code below must then
# not register either.
foreach(flag DYNAMIC_BASE NX_COMPAT TERMINAL_SERVER_AWARE NO_SEH)
  if(NOT headers MATCHES "IMAGE_DLL_CHARACTERISTICS_${flag} ")
    message(FATAL_ERROR " ${EXE} is not marked ${flag}")
  endif()
endforeach()
# A handler is registered by writing the chain's head in the thread block at %fs:0.
execute_process(COMMAND ${OBJDUMP} -d ${EXE} OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed OR NOT code MATCHES "\n[ ]*[0-9a-f]+:")
  message(FATAL_ERROR " ${OBJDUMP} could not disassemble ${EXE}")
endif()
string(REGEX MATCH "[^\n]*%fs:(0x0+|0)[^0-9x][^\n]*" handler_access "${code}")
if(handler_access)
  message(FATAL_ERROR " ${EXE} is marked NO_SEH but reaches the handler chain: ${handler_access}")
endif()

# Each DLL's block: "Name: <dll>", then one "Symbol: <function> (<hint>)" per import.
# Brackets would join list items in CMake: the import table has none, the headers do.
string(REPLACE "[" "(" lines "${headers}")
string(REPLACE "]" ")" lines "${lines}")
string(REGEX REPLACE "\r?\n" ";" lines "${lines}")
set(dll "")
set(imports "")
set(dlls "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Import {$")
    set(dll "")
  elseif(line MATCHES "^  Name: (.+)$" AND NOT dll)
    set(dll_name ${CMAKE_MATCH_1})
    list(APPEND imports ${dll_name})
    string(TOLOWER "${dll_name}" dll)
    string(REGEX REPLACE "\\.dll$" "" dll "${dll}")
    list(APPEND dlls ${dll})
    if(NOT DEFINED xp_${dll})
      message(FATAL_ERROR " ${EXE} imports ${dll_name}, which a stock Windows lacks")
    endif()
  elseif(dll AND line MATCHES "^  Symbol: ([A-Za-z_][A-Za-z0-9_]*) \\([0-9]+\\)$")
    if(NOT CMAKE_MATCH_1 IN_LIST xp_${dll})
      message(FATAL_ERROR " ${EXE} imports ${CMAKE_MATCH_1} from ${dll}, not listed as on XP SP3")
    endif()
    list(APPEND functions_from_${dll} ${CMAKE_MATCH_1})
  elseif(dll AND line MATCHES "^  Symbol:")
    # By ordinal, or in a form not read here: either way not checked against the list.
    message(FATAL_ERROR " ${EXE} has an import from ${dll} not read as a named function: ${line}")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR " no import table found in ${EXE}")
endif()
# A DLL whose functions were not read would pass unchecked.
foreach(dll IN LISTS dlls)
  if(NOT functions_from_${dll})
    message(FATAL_ERROR " no function read of those ${EXE} imports from ${dll}")
  endif()
endforeach()

# The certificate table's place: a file offset, not an address, as it is not mapped.
file(SIZE ${EXE} size)
string(REGEX MATCH "CertificateTableRVA: (0x[0-9A-Fa-f]+)" _ "${headers}")
math(EXPR table_offset "${CMAKE_MATCH_1}")
string(REGEX MATCH "CertificateTableSize: (0x[0-9A-Fa-f]+)" _ "${headers}")
math(EXPR table_size "${CMAKE_MATCH_1}")
set(signed_or_not "not signed")
if(table_size GREATER 0)
  set(signed_or_not "signed")
  set(allowance "a release's exe may carry one signature, of at most ${SIGNATURE_MAX_BYTES} bytes")
  math(EXPR table_end "${table_offset} + ${table_size}")
  if(NOT table_end EQUAL size)
    message(FATAL_ERROR " ${EXE} has bytes after its certificate table")
  endif()
  # Each entry (WIN_CERTIFICATE) starts with its length, little-endian, and is padded to 8 bytes;
  # a second signature is either a second entry or nested in the first one's signer as the
  # attribute 1.3.6.1.4.1.311.2.4.1 (its DER form below).
  file(READ ${EXE} table OFFSET ${table_offset} LIMIT ${table_size} HEX)
  string(REGEX REPLACE "^(..)(..)(..)(..).*" "0x\\4\\3\\2\\1" first_length "${table}")
  math(EXPR first_entry "((${first_length} + 7) / 8) * 8")
  if(first_entry LESS table_size)
    message(FATAL_ERROR " ${EXE} carries more than one signature, a second entry after the "
                        "first in its certificate table: ${allowance}")
  endif()
  if(table MATCHES "060a2b060104018237020401")
    message(FATAL_ERROR " ${EXE} carries a second signature, nested in the first: ${allowance}")
  endif()
  if(table_size GREATER SIGNATURE_MAX_BYTES)
    message(FATAL_ERROR " ${EXE}'s signature takes ${table_size} bytes, over its allowance: "
                        "${allowance}")
  endif()
endif()
# The image the build made: all of an unsigned exe, a signed one's bytes before its table.
set(image ${EXE})
set(image_size ${size})
if(table_size GREATER 0)
  set(image_size ${table_offset})
endif()
if(DEFINED AS_BUILT)
  set(failed 0)
  if(table_size GREATER 0)
    set(image ${EXE}.without-signature)
    file(REMOVE ${image})
    execute_process(COMMAND ${OSSLSIGNCODE} remove-signature -in ${EXE} -out ${image}
                    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE failed)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${image} ${AS_BUILT}
                  RESULT_VARIABLE differs)
  file(REMOVE ${EXE}.without-signature)
  if(failed OR differs)
    message(FATAL_ERROR " ${EXE}, without its signature, is not the exe as built (${AS_BUILT})")
  endif()
endif()
if(image_size GREATER MAX_BYTES)
  message(FATAL_ERROR " ${EXE}'s image is ${image_size} bytes, over its budget of ${MAX_BYTES}")
endif()
file(SIZE ${REFERENCE} reference_size)
math(EXPR limit "${reference_size} * ${MAX_RATIO_PERCENT} / 100")
if(image_size GREATER limit)
  message(FATAL_ERROR " ${EXE}'s image is ${image_size} bytes, over ${MAX_RATIO_PERCENT}% of "
                      "the plain C reference's ${reference_size}")
endif()
message(STATUS "${EXE}: PE32 i386, image ${image_size} bytes (reference ${reference_size}), "
               "${signed_or_not} (certificate table ${table_size} bytes), imports ${imports}")
