// The one place that knows which platform the program is built for. On Windows it is the real
// Win32 API; elsewhere it declares the in-memory stand-in (see tests/standin/) under the same
// names.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstddef>
#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;  // 32 bits, as on Windows: a CF_LOCALE block holds one
using LCID = DWORD;
using SIZE_T = std::size_t;
using LPVOID = void*;
using HANDLE = void*;
using HGLOBAL = HANDLE;
struct StandinWindow;
using HWND = StandinWindow*;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_LOCALE = 16;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

LCID GetSystemDefaultLCID();

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
BOOL CloseClipboard();
#endif
