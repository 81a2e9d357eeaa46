// Runs the built quillory.exe as a user's shell would, and reads the clipboard back as a pasting
// program does. Runs natively on Windows and, on Linux, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "row_name.h"

namespace {

constexpr DWORD kRunTimeoutMs = 20000;
const char* const kUsageLine = "Usage: Quillory \"text to display\"\r\n";
// What another program left on the clipboard before each test.
const wchar_t* const kOldText = L"old text from another program";

std::string DirectoryOfThisProgram() {
  std::vector<char> path(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  const std::string directory(path.data(), length);
  return directory.substr(0, directory.find_last_of("\\/") + 1);
}

// The exe under test: built beside the tests, unless the command line names another one.
std::string quillory_path;

const std::string& QuilloryPath() { return quillory_path; }

std::string CommandLine(const std::string& arguments) {
  std::string command_line = "\"" + QuilloryPath() + "\"";
  if (!arguments.empty()) {
    command_line += " " + arguments;
  }
  return command_line;
}

struct ProcessResult {
  bool started = false;
  bool ended = false;
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;
};

enum class Output : std::uint8_t { kPipe, kNone, kClosedPipe };

ProcessResult RunQuillory(const std::string& arguments, Output output_kind = Output::kPipe,
                          const char* working_directory = nullptr) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ProcessResult run;
  if (CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) {
    return run;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  if (output_kind == Output::kClosedPipe) {
    CloseHandle(read_end);
    read_end = nullptr;
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output_kind == Output::kNone ? INVALID_HANDLE_VALUE : write_end;
  startup.hStdError = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process = {};
  std::string command_line = CommandLine(arguments);
  run.started =
      CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, working_directory, &startup, &process) != 0;
  CloseHandle(write_end);
  if (run.started) {
    // Read on a thread of its own, so that a child that hangs with its output open fails its
    // test after the timeout instead of hanging the suite.
    std::thread reader;
    if (read_end != nullptr) {
      reader = std::thread([read_end, &run] {
        char chunk[512];
        DWORD got = 0;
        while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
          run.output.append(chunk, got);
        }
      });
    }
    run.ended = WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0;
    if (!run.ended) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, kRunTimeoutMs);
    }
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    // The child has ended, and with it the pipe's last write end: the reader meets its end.
    if (reader.joinable()) {
      reader.join();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (read_end != nullptr) {
    CloseHandle(read_end);
  }
  return run;
}

void ExpectQuietSuccess(const ProcessResult& run) {
  ASSERT_TRUE(run.started) << "could not start " << QuilloryPath();
  ASSERT_TRUE(run.ended) << "quillory.exe did not end";
  EXPECT_EQ(run.exit_code, 0U);
}

// Another program may briefly hold the clipboard; a reader waits for it as pasting programs do.
bool OpenClipboardPatiently() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr) != 0) {
      return true;
    }
    Sleep(20);
  }
  return false;
}

struct ClipboardData {
  bool present = false;
  std::vector<char> bytes;  // the whole block, as GlobalSize reports it
};

ClipboardData ReadFormat(UINT format) {
  ClipboardData data;
  if (!OpenClipboardPatiently()) {
    ADD_FAILURE() << "clipboard stayed busy";
    return data;
  }
  HANDLE memory = GetClipboardData(format);
  if (memory != nullptr) {
    const auto* bytes = static_cast<const char*>(GlobalLock(memory));
    if (bytes != nullptr) {
      data.present = true;
      data.bytes.assign(bytes, bytes + GlobalSize(memory));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return data;
}

// A narrow text format's text: the bytes up to the first zero byte, which must be in the block.
std::string ReadTextFormat(UINT format) {
  const ClipboardData data = ReadFormat(format);
  EXPECT_TRUE(data.present) << "no clipboard format " << format;
  const std::string bytes(data.bytes.begin(), data.bytes.end());
  const size_t end = bytes.find('\0');
  EXPECT_NE(end, std::string::npos) << "clipboard format " << format << " without its zero byte";
  return bytes.substr(0, end);
}

std::string ReadText() { return ReadTextFormat(CF_TEXT); }

std::wstring ReadUnicodeText() {
  const ClipboardData data = ReadFormat(CF_UNICODETEXT);
  EXPECT_TRUE(data.present) << "no CF_UNICODETEXT on the clipboard";
  std::wstring text(data.bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) {
    memcpy(text.data(), data.bytes.data(), text.size() * sizeof(wchar_t));
  }
  return text.substr(0, text.find(L'\0'));
}

// Puts text on the clipboard as most programs do: as Unicode text only.
void PutUnicodeText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboardPatiently());
  EmptyClipboard();
  const SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  ASSERT_NE(block, nullptr);
  memcpy(GlobalLock(block), text.c_str(), size);
  GlobalUnlock(block);
  if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
    ADD_FAILURE() << "could not seed the clipboard";
  }
  CloseClipboard();
}

std::wstring FromAnsiCodePage(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::string ToCodePage(UINT code_page, const std::wstring& text) {
  const int length = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}

struct ArgumentCase {
  const char* name;
  std::string arguments;  // as typed after the program name
  std::string text;       // what CF_TEXT then holds
};

// Names the row in test listings.
void PrintTo(const ArgumentCase& row, std::ostream* out) { *out << row.name; }

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { PutUnicodeText(kOldText); }
};

class EndToEndArgument : public EndToEnd, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(EndToEndArgument, PutsFirstArgumentOnClipboardExactly) {
  const ArgumentCase& row = GetParam();
  const ProcessResult run = RunQuillory(row.arguments);
  ExpectQuietSuccess(run);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadText(), row.text);
  // A program that pastes Unicode text gets the same text, not the old one.
  EXPECT_EQ(ReadUnicodeText(), FromAnsiCodePage(row.text));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, EndToEndArgument,
    ::testing::Values(ArgumentCase{"QuotedTextWithBlanks", "\"Hello, clipboard\"",
                                   "Hello, clipboard"},
                      ArgumentCase{"UnquotedWordsGiveFirstWord", "Hello clipboard", "Hello"},
                      ArgumentCase{"FurtherArgumentsIgnored", "\"one\" \"two\" three", "one"},
                      ArgumentCase{"EmptyQuotedArgument", "\"\"", ""},
                      ArgumentCase{"LoneLineFeed", "\"line one\nline two\"", "line one\nline two"},
                      ArgumentCase{"EscapedQuotes", "\"say \\\"hi\\\"\"", "say \"hi\""}),
    RowName());

// High-bit letters of the ANSI code pages the suite runs under, and the characters they are.
struct CodePageLetters {
  UINT code_page;
  const char* bytes;
  const wchar_t* text;
};
const CodePageLetters kLetters[] = {
    {.code_page = 1252,
     .bytes = "caf\xE9 \xE0 l'\xE9t\xE9 \xC4\xD6\xDC\xDF \xA3",
     .text = L"caf\u00E9 \u00E0 l'\u00E9t\u00E9 \u00C4\u00D6\u00DC\u00DF \u00A3"},
    {.code_page = 1251,
     .bytes = "\xE6\xF3\xEA \xB8\xC6 \xDF",
     .text = L"\u0436\u0443\u043A \u0451\u0416 \u042F"},
};

// Readers of every text format get the same characters, whatever the input language: the text
// is labelled with the locale whose ANSI code page its bytes are in.
TEST_F(EndToEnd, HighBitLettersReachEveryTextReaderAsTheAnsiCodePageReadsThem) {
  const CodePageLetters* letters = nullptr;
  for (const CodePageLetters& row : kLetters) {
    if (row.code_page == GetACP()) {
      letters = &row;
    }
  }
  if (letters == nullptr) {
    GTEST_SKIP() << "no letters listed for ANSI code page " << GetACP();
  }
  ExpectQuietSuccess(RunQuillory("\"" + std::string(letters->bytes) + "\""));

  EXPECT_EQ(ReadText(), letters->bytes);
  EXPECT_EQ(ReadUnicodeText(), letters->text);
  EXPECT_EQ(ReadTextFormat(CF_OEMTEXT), ToCodePage(CP_OEMCP, letters->text));
  const ClipboardData locale = ReadFormat(CF_LOCALE);
  ASSERT_TRUE(locale.present) << "no CF_LOCALE on the clipboard";
  ASSERT_GE(locale.bytes.size(), sizeof(LCID));
  LCID clipboard_locale = 0;
  memcpy(&clipboard_locale, locale.bytes.data(), sizeof clipboard_locale);
  EXPECT_EQ(clipboard_locale, GetSystemDefaultLCID());
}

TEST_F(EndToEnd, WildcardArrivesAsTyped) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0U);
  const std::string folder =
      std::string(temp) + "quillory-wildcard-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string match = folder + "\\match.txt";
  HANDLE file = CreateFileA(match.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  const ProcessResult run = RunQuillory("*.txt", Output::kPipe, folder.c_str());
  DeleteFileA(match.c_str());
  RemoveDirectoryA(folder.c_str());
  ExpectQuietSuccess(run);
  EXPECT_EQ(ReadText(), "*.txt");
}

TEST_F(EndToEnd, TextAtCommandLineLimitArrivesExactly) {
  // The command line may hold 32,767 characters with its terminating zero.
  const size_t length = 32766 - CommandLine("").size() - 1;
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += static_cast<char>('a' + (i % 26));
  }
  ExpectQuietSuccess(RunQuillory(text));
  const std::string copied = ReadText();
  EXPECT_EQ(copied.size(), text.size());
  EXPECT_TRUE(copied == text) << "the text arrived changed";  // too long to print
}

struct UsageCase {
  const char* name;
  Output output;
};

void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }

class EndToEndUsage : public EndToEnd, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(EndToEndUsage, NoArgumentPrintsUsageAndLeavesClipboard) {
  const ProcessResult run = RunQuillory("", GetParam().output);
  ExpectQuietSuccess(run);
  if (GetParam().output == Output::kPipe) {
    EXPECT_EQ(run.output, kUsageLine);
  }
  EXPECT_EQ(ReadUnicodeText(), kOldText);
}

INSTANTIATE_TEST_SUITE_P(StandardOutputs, EndToEndUsage,
                         ::testing::Values(UsageCase{"Pipe", Output::kPipe},
                                           UsageCase{"NoHandle", Output::kNone},
                                           UsageCase{"ClosedPipe", Output::kClosedPipe}),
                         RowName());

TEST_F(EndToEnd, ClipboardHeldByAnotherProgramIsLeftAlone) {
  HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(OpenClipboard(window));
  const DWORD start = GetTickCount();
  const ProcessResult run = RunQuillory("\"not copied\"");
  const DWORD elapsed = GetTickCount() - start;
  CloseClipboard();
  DestroyWindow(window);

  ExpectQuietSuccess(run);
  EXPECT_EQ(run.output, "");
  EXPECT_LT(elapsed, 5000U) << "the run waited for the clipboard";
  EXPECT_EQ(ReadUnicodeText(), kOldText);
}

std::string VersionString(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string path = std::string(R"(\StringFileInfo\040904B0\)") + name;
  if (VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) == 0 ||
      length == 0) {
    return "";
  }
  return {value, length - 1};
}

// What the exe's Properties dialog shows.
TEST(Release, ExeCarriesItsVersion) {
  const DWORD size = GetFileVersionInfoSizeA(QuilloryPath().c_str(), nullptr);
  ASSERT_GT(size, 0U) << "no version resource in " << QuilloryPath();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(QuilloryPath().c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, QUILLORY_VERSION);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(VersionString(info, "FileVersion"), QUILLORY_VERSION);
  EXPECT_EQ(VersionString(info, "ProductVersion"), QUILLORY_VERSION);
  EXPECT_EQ(VersionString(info, "ProductName"), "Quillory");
  EXPECT_EQ(VersionString(info, "OriginalFilename"), "quillory.exe");
  EXPECT_EQ(VersionString(info, "LegalCopyright"), QUILLORY_COPYRIGHT);
  EXPECT_FALSE(VersionString(info, "FileDescription").empty());
}

// The locale setting ctest asked for, so that a suite meant to run with a mismatched input
// language cannot pass quietly in the default one. 0: not asked.
UINT expected_ansi_code_page = 0;
LANGID expected_input_language = 0;

TEST(Setting, IsTheOneAskedFor) {
  if (expected_ansi_code_page == 0 && expected_input_language == 0) {
    GTEST_SKIP() << "no setting asked for";
  }
  // Under Wine a missing Linux locale falls back to the default one (tools/setup makes them).
  EXPECT_EQ(GetACP(), expected_ansi_code_page);
  EXPECT_EQ(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), expected_input_language);
}

}  // namespace

// Usage: end_to_end_tests [gtest options] [--ansi-code-page=N] [--input-language=hex LANGID]
//                         [path to the quillory.exe under test]
int main(int argc, char** argv) {
  // A crash fails the test rather than waiting on a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::testing::InitGoogleTest(&argc, argv);
  quillory_path = DirectoryOfThisProgram() + "quillory.exe";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const std::string code_page = "--ansi-code-page=";
    const std::string input_language = "--input-language=";
    if (option.starts_with(code_page)) {
      expected_ansi_code_page = static_cast<UINT>(std::stoul(option.substr(code_page.size())));
    } else if (option.starts_with(input_language)) {
      expected_input_language =
          static_cast<LANGID>(std::stoul(option.substr(input_language.size()), nullptr, 16));
    } else {
      char full_path[MAX_PATH];
      if (GetFullPathNameA(argv[i], MAX_PATH, full_path, nullptr) == 0) {
        return 1;
      }
      quillory_path = full_path;
    }
  }
  return RUN_ALL_TESTS();
}
