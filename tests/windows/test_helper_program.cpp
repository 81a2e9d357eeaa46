// A program for the tests of the test support to run: one that holds the clipboard open, as a
// busy desktop's listener would, one that never ends, as a hung shell would, and one that runs a
// command through the test support from wherever it was put, as a suite on a CI runner does.
//   test_helper_program --hold-clipboard <ms>: opens the clipboard with a window of its own,
//                                              trying for 5 s, holds it that long, and ends
//   test_helper_program --hang <name>: holds a mutex of that name, by which the tests see that
//                                      it runs, and waits for ever
//   test_helper_program --run <command line>: runs it as the suites do, and prints how it ended
#include <windows.h>

#include <cstdio>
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
  if (mode == "--run") {
    const windows_test::ProcessResult run = windows_test::Run(argv[2]);
    std::printf("%s\n", windows_test::DescribeEnd(run, "the command").c_str());
    return 0;
  }
  return 2;
}
