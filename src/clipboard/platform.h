// The one place that knows which platform the program is built for. On Windows it is the real
// Win32 API; elsewhere it declares the in-memory stand-in (see standin/) under the same names.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstddef>

using BOOL = int;
using UINT = unsigned int;
using SIZE_T = std::size_t;
using LPVOID = void*;
using HANDLE = void*;
using HGLOBAL = HANDLE;
struct StandinWindow;
using HWND = StandinWindow*;

constexpr UINT CF_TEXT = 1;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
BOOL CloseClipboard();
#endif
