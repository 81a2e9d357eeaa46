// What the Windows test programs share: starting a program as a shell would, and reading and
// seeding the clipboard as other programs do.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace windows_test {

struct ProcessResult {
  bool started = false;
  bool ended = false;
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;
};

// kPipe: standard output through a pipe; kPipeWithErrors: standard error through it too.
enum class Output : std::uint8_t { kPipe, kPipeWithErrors, kNone, kClosedPipe };

// Starts the command line, and gives its standard output when asked for it through a pipe. A
// run that does not end within 20 seconds is ended and reported as not ended.
ProcessResult Run(std::string command_line, Output output_kind = Output::kPipe,
                  const char* working_directory = nullptr);

// Waits, for a few seconds at most, until the clipboard can be opened and has not changed for a
// moment: on a desktop, listeners (clipboard history, remote desktop) read each change just
// after it, and a program that never retries would find the clipboard busy. False if it did not
// settle.
bool WaitForQuietClipboard();

// Another program may briefly hold the clipboard; a reader waits for it as pasting programs do.
bool OpenClipboardPatiently();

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

// The kind of desktop the results are for: window station, locales, code pages, keyboard.
void DescribeDesktop(std::ostream& out);

}  // namespace windows_test
