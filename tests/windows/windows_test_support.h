// What the Windows test programs share: starting a program as a shell would, and reading and
// seeding the clipboard as other programs do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "windows/clipboard_access.h"

namespace windows_test {

struct ProcessResult {
  bool started = false;
  bool ended = false;  // by itself, within the time limit; else its whole tree was ended
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;
  // What the test support could not do to run it as promised, with the error code; the run
  // then counts for nothing (it did not start, or was ended at once), whatever the program is.
  std::string failure;
  DWORD start_error = ERROR_SUCCESS;  // the system's error, where it could not start it
};

// kPipe: standard output through a pipe; kPipeWithErrors: standard error through it too.
enum class Output : std::uint8_t { kPipe, kPipeWithErrors, kNone, kClosedPipe };

// A program run's time limit. Generous, for Windows PowerShell 5.1 under ARM64's x86 emulation,
// which may take tens of seconds to start without its precompiled images.
constexpr DWORD kRunTimeoutMs = 60000;

// Starts the command line in a job of its own, inheriting only its output pipe, and gives its
// standard output when asked for it through a pipe. Once the program has ended, or when it has
// not ended within the time limit, every process it started and left is ended too, and the run
// ends when none is left, so that no grandchild holding the pipe can keep the reader waiting or
// outlive the run. Where it cannot have a job or the pipe alone, it says so in failure.
ProcessResult Run(std::string command_line, Output output_kind = Output::kPipe,
                  const char* working_directory = nullptr, DWORD timeout_ms = kRunTimeoutMs);
// Why a run did not end well, for a failure message: the test support's own failure first.
std::string DescribeEnd(const ProcessResult& run, const std::string& program);

// Waits, for 10 seconds at most, until the clipboard has not changed and has been free at every
// look for a quiet period: 500 ms natively, where listeners (clipboard history, remote desktop)
// read each change within a few hundred ms and a program that never retries would find the
// clipboard busy; 100 ms under Wine, where none listens. When it never settles, adds a failure
// that names who held the clipboard, and gives false.
bool WaitForQuietClipboard();

struct ClipboardData {
  bool present = false;
  std::vector<char> bytes;  // the whole block, as GlobalSize reports it
};

ClipboardData ReadFormat(UINT format);
// A narrow text format's text: the bytes up to the first zero byte, which must be in the block.
std::string ReadTextFormat(UINT format);
std::wstring ReadUnicodeText();
// Puts text on the clipboard as most programs do: as Unicode text only.
void PutUnicodeText(const std::wstring& text);

// What another program left on the clipboard before each test.
inline const wchar_t* const kOldText = L"old text from another program";

// This test program's own path.
std::string PathOfThisProgram();
// The quillory.exe under test, as a full path: the one argument left once a suite has taken its
// own options, or else the one beside this program. Empty, with the reason on standard error,
// when what is left is an unknown option or a second path, or the path has no full form.
std::string QuilloryUnderTest(const std::vector<std::string>& arguments_left);
// True under Wine, whose PowerShell is a stub and whose cmd is its own.
bool RunningUnderWine();

// Where the results come from: the session (and whether it is remote), window station and
// desktop, locales, code pages, keyboard.
void DescribeDesktop(std::ostream& out);

}  // namespace windows_test
