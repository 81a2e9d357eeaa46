// Opening the clipboard as a pasting program does, and naming who holds it when it stays busy:
// what every Windows program of the tests shares, show_clipboard.exe included, without GoogleTest.
#pragma once

#include <windows.h>

#include <string>

namespace windows_test {

// Another program may briefly hold the clipboard; a reader waits for it, 5 seconds at most, as
// pasting programs do. The owner window, where one is needed, is the caller's.
constexpr DWORD kClipboardPatienceMs = 5000;
bool OpenClipboardPatiently(HWND owner = nullptr, DWORD patience_ms = kClipboardPatienceMs);
// Who holds the clipboard open now: its window's process id and image, when it named a window.
std::string DescribeClipboardHolder();
// For a failed patient open: how long it waited, and who holds the clipboard.
std::string ClipboardBusyMessage(DWORD patience_ms = kClipboardPatienceMs);

}  // namespace windows_test
