/*
 * Retries opening the clipboard until it succeeds or the patience runs out, and describes the
 * holder for the failure message. The holder is looked up when the message is built, after the
 * wait, so it may have changed or gone by then. A caller that gets true has the clipboard open and
 * must close it.
 */
#include "windows/clipboard_access.h"

#include <cstdio>
#include <vector>

namespace windows_test {

std::string DescribeClipboardHolder() {
  HWND window = GetOpenClipboardWindow();
  if (window == nullptr) {
    return "held by no window: free now, or opened by a program without one, which Windows "
           "does not name";
  }
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  std::string image = "image unknown";
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process != nullptr) {
    std::vector<char> path(MAX_PATH * 4);
    auto size = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameA(process, 0, path.data(), &size) != 0) {
      // On success size has changed from the buffer's capacity to the path's length.
      image.assign(path.data(), size);
    }
    CloseHandle(process);
  }
  char window_text[32];
  std::snprintf(window_text, sizeof window_text, "%p", static_cast<void*>(window));
  return std::string("held by window ") + window_text + " of process " +
         std::to_string(process_id) + " (" + image + ")";
}

std::string ClipboardBusyMessage(DWORD patience_ms) {
  return "the clipboard stayed busy for " + std::to_string(patience_ms) + " ms, " +
         DescribeClipboardHolder() + " (another program's, not quillory.exe's fault)";
}

bool OpenClipboardPatiently(HWND owner, DWORD patience_ms) {
  const DWORD start = GetTickCount();
  while (OpenClipboard(owner) == 0) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start >= patience_ms) {
      return false;
    }
    Sleep(20);
  }
  return true;
}

}  // namespace windows_test
