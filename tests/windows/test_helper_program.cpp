// A program for the tests of the test support to run: one that holds the clipboard open, as a
// busy desktop's listener would, and one that never ends, as a hung shell would.
//   test_helper_program --hold-clipboard <ms>: opens the clipboard with a window of its own,
//                                              trying for 5 s, holds it that long, and ends
//   test_helper_program --hang <name>: holds a mutex of that name, by which the tests see that
//                                      it runs, and waits for ever
#include <windows.h>

#include <string>

#include "windows/windows_test_support.h"

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc != 3) {
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "--hold-clipboard") {
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    // The desktop's own listeners may hold it a moment, as they do any reader.
    if (window == nullptr || !windows_test::OpenClipboardPatiently(window)) {
      return 1;
    }
    Sleep(static_cast<DWORD>(std::stoul(argv[2])));
    CloseClipboard();
    DestroyWindow(window);
    return 0;
  }
  if (mode == "--hang") {
    if (CreateMutexA(nullptr, TRUE, argv[2]) == nullptr) {
      return 1;
    }
    Sleep(INFINITE);
  }
  return 2;
}
