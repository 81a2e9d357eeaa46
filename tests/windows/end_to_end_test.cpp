// Runs the built quillory.exe as a user's shell would, and reads the clipboard back as a pasting
// program does. Runs natively on Windows and, on Linux, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "row_name.h"
#include "same_bytes.h"
#include "windows/windows_test_support.h"

namespace {

using windows_test::ClipboardData;
using windows_test::kOldText;
using windows_test::Output;
using windows_test::ProcessResult;
using windows_test::PutUnicodeText;
using windows_test::ReadFormat;
using windows_test::ReadTextFormat;
using windows_test::ReadUnicodeText;
using windows_test::Run;
using windows_test::WaitForQuietClipboard;

const char* const kUsageLine = "Usage: Quillory \"text to display\"\r\n";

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

enum class Clipboard : std::uint8_t { kLetSettle, kAsItIs };

// Starts the exe as a shell would, once the clipboard is quiet (unless the test holds it).
ProcessResult RunQuillory(const std::string& arguments, Output output_kind = Output::kPipe,
                          const char* working_directory = nullptr,
                          Clipboard clipboard = Clipboard::kLetSettle) {
  if (clipboard == Clipboard::kLetSettle) {
    WaitForQuietClipboard();
  }
  return Run(CommandLine(arguments), output_kind, working_directory);
}

void ExpectQuietSuccess(const ProcessResult& run) {
  ASSERT_TRUE(run.started && run.ended) << windows_test::DescribeEnd(run, QuilloryPath());
  EXPECT_EQ(run.exit_code, 0U);
}

std::string ReadText() { return ReadTextFormat(CF_TEXT); }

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

// Why this run is not for this machine (a setting it cannot give), or empty. Each test then
// reports itself as skipped, by name, rather than as passed or failed.
std::string not_run_reason;

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!not_run_reason.empty()) {
      GTEST_SKIP() << not_run_reason;
    }
  }
};

class EndToEnd : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    if (!IsSkipped()) {
      PutUnicodeText(kOldText);
    }
  }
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
  EXPECT_TRUE(SameBytes(text, ReadText()));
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
  WaitForQuietClipboard();
  ASSERT_TRUE(windows_test::OpenClipboardPatiently(window))
      << "holding the clipboard: " << windows_test::ClipboardBusyMessage();
  const DWORD start = GetTickCount();
  const ProcessResult run =
      RunQuillory("\"not copied\"", Output::kPipe, nullptr, Clipboard::kAsItIs);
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

using Release = SuiteTest;

// What the exe's Properties dialog shows.
TEST_F(Release, ExeCarriesItsVersion) {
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

// The locale setting the run asked for, so that a suite meant to run with a mismatched input
// language cannot pass quietly in the default one. 0: not asked.
UINT expected_ansi_code_page = 0;
LANGID expected_input_language = 0;

const char* const kReportKeyboardOption = "--report-keyboard-language";

// The keyboard language a program started now gets, which Windows labels unlabelled text with.
std::string KeyboardLanguageOfANewProgram() {
  const ProcessResult run =
      Run("\"" + windows_test::PathOfThisProgram() + "\" " + kReportKeyboardOption);
  return run.ended && run.exit_code == 0 ? run.output : "none reported";
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFFU);
  return text;
}

using Setting = SuiteTest;

TEST_F(Setting, IsTheOneAskedFor) {
  if (expected_ansi_code_page == 0 && expected_input_language == 0) {
    GTEST_SKIP() << "no setting asked for";
  }
  // Under Wine a missing Linux locale falls back to the default one (tools/setup makes them).
  if (expected_ansi_code_page != 0) {
    EXPECT_EQ(GetACP(), expected_ansi_code_page);
  }
  if (expected_input_language != 0) {
    EXPECT_EQ(KeyboardLanguageOfANewProgram(), Hex4(expected_input_language));
  }
}

// Makes a keyboard language the default for programs started from now on, as a user who types
// in another language than the system's has it. Windows 8 and later may ignore it for a program
// that does not own the focused window: the setting check asks what a new program gets.
void SetDefaultInputLanguage(LANGID language) {
  const std::string layout = "0000" + Hex4(language);
  HKL wanted = LoadKeyboardLayoutA(layout.c_str(), KLF_ACTIVATE | KLF_SUBSTITUTE_OK);
  if (wanted != nullptr) {
    SystemParametersInfoW(SPI_SETDEFAULTINPUTLANG, 0, static_cast<void*>(&wanted), 0);
  }
}

const char* const kUsage =
    "Usage: end_to_end_tests [GoogleTest options] [--ansi-code-page=<N>]\n"
    "         [--input-language=<hex LANGID> | --only-with-input-language=<hex LANGID>]\n"
    "         [<path to the quillory.exe under test>]\n"
    "  --input-language: fails unless a program started now gets that keyboard language\n"
    "  --only-with-input-language: first tries to make it the default; where a program\n"
    "    started then does not get it, reports every test as skipped\n";

}  // namespace

int main(int argc, char** argv) {
  // A crash fails the test rather than waiting on a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc == 2 && std::string(argv[1]) == kReportKeyboardOption) {
    std::printf("%s", Hex4(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)))).c_str());
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  LANGID language_or_skip = 0;
  std::vector<std::string> arguments_left;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const std::string code_page = "--ansi-code-page=";
    const std::string input_language = "--input-language=";
    const std::string only_with_input_language = "--only-with-input-language=";
    const auto hex_value = [&option](const std::string& name) {
      return static_cast<LANGID>(std::stoul(option.substr(name.size()), nullptr, 16));
    };
    if (option.starts_with(code_page)) {
      expected_ansi_code_page = static_cast<UINT>(std::stoul(option.substr(code_page.size())));
    } else if (option.starts_with(input_language)) {
      expected_input_language = hex_value(input_language);
    } else if (option.starts_with(only_with_input_language)) {
      language_or_skip = hex_value(only_with_input_language);
      expected_input_language = language_or_skip;
    } else {
      arguments_left.push_back(option);
    }
  }
  quillory_path = windows_test::QuilloryUnderTest(arguments_left);
  if (quillory_path.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  HKL previous_input_language = nullptr;
  SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, static_cast<void*>(&previous_input_language),
                        0);
  if (language_or_skip != 0) {
    SetDefaultInputLanguage(language_or_skip);
    const std::string keyboard = KeyboardLanguageOfANewProgram();
    if (keyboard != Hex4(language_or_skip)) {
      not_run_reason = "not run here: a program started now gets keyboard language " + keyboard +
                       ", not " + Hex4(language_or_skip);
      std::cout << "end_to_end_tests: " << not_run_reason << "\n";
    }
  }
  windows_test::DescribeDesktop(std::cout);
  std::cout << "quillory.exe under test: " << quillory_path << "\n" << std::flush;
  const int status = RUN_ALL_TESTS();
  if (language_or_skip != 0) {
    SystemParametersInfoW(SPI_SETDEFAULTINPUTLANG, 0, static_cast<void*>(&previous_input_language),
                          0);
  }
  return status;
}
