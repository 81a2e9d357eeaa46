#include "windows/windows_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <iostream>
#include <thread>

namespace windows_test {

namespace {

constexpr DWORD kRunTimeoutMs = 20000;

std::string LocaleName(LCID locale) {
  char name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetLocaleInfoA(locale, LOCALE_SNAME, name, sizeof name) == 0) {
    return "?";
  }
  return name;
}

}  // namespace

ProcessResult Run(std::string command_line, Output output_kind, const char* working_directory) {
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
  startup.hStdError = output_kind == Output::kPipeWithErrors ? write_end : INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process = {};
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
    // A grandchild that inherited the pipe (a shell's) ends with its parent here.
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

bool WaitForQuietClipboard() {
  constexpr DWORD kQuietMs = 100;
  constexpr DWORD kLimitMs = 5000;
  const DWORD start = GetTickCount();
  DWORD sequence = GetClipboardSequenceNumber();
  DWORD quiet_since = start;
  while (GetTickCount() - start < kLimitMs) {
    Sleep(20);
    const DWORD now = GetClipboardSequenceNumber();
    if (now != sequence) {
      sequence = now;
      quiet_since = GetTickCount();
    } else if (GetTickCount() - quiet_since >= kQuietMs && OpenClipboard(nullptr) != 0) {
      CloseClipboard();
      return true;
    }
  }
  return false;
}

bool OpenClipboardPatiently() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr) != 0) {
      return true;
    }
    Sleep(20);
  }
  return false;
}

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

std::string ReadTextFormat(UINT format) {
  const ClipboardData data = ReadFormat(format);
  EXPECT_TRUE(data.present) << "no clipboard format " << format;
  const std::string bytes(data.bytes.begin(), data.bytes.end());
  const size_t end = bytes.find('\0');
  EXPECT_NE(end, std::string::npos) << "clipboard format " << format << " without its zero byte";
  return bytes.substr(0, end);
}

std::wstring ReadUnicodeText() {
  const ClipboardData data = ReadFormat(CF_UNICODETEXT);
  EXPECT_TRUE(data.present) << "no CF_UNICODETEXT on the clipboard";
  std::wstring text(data.bytes.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) {
    std::memcpy(text.data(), data.bytes.data(), text.size() * sizeof(wchar_t));
  }
  return text.substr(0, text.find(L'\0'));
}

void PutUnicodeText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboardPatiently());
  EmptyClipboard();
  const SIZE_T size = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), text.c_str(), size);
  GlobalUnlock(block);
  if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
    ADD_FAILURE() << "could not seed the clipboard";
  }
  CloseClipboard();
}

std::string PathOfThisProgram() {
  std::vector<char> path(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return {path.data(), length};
}

std::string QuilloryUnderTest(const std::vector<std::string>& arguments_left) {
  if (arguments_left.empty()) {
    const std::string self = PathOfThisProgram();
    return self.substr(0, self.find_last_of("\\/") + 1) + "quillory.exe";
  }
  const std::string& path = arguments_left.front();
  if (arguments_left.size() > 1 || path.starts_with("-")) {
    std::cerr << "unexpected argument " << arguments_left.back() << "\n";
    return "";
  }
  // The first call gives the size the path needs, its terminating zero included.
  std::vector<char> full(GetFullPathNameA(path.c_str(), 0, nullptr, nullptr));
  const DWORD length =
      full.empty()
          ? 0
          : GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) {
    std::cerr << "no full path for " << path << "\n";
    return "";
  }
  return {full.data(), length};
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void DescribeDesktop(std::ostream& out) {
  HWINSTA station = GetProcessWindowStation();
  char station_name[256] = {};
  DWORD needed = 0;
  GetUserObjectInformationA(station, UOI_NAME, station_name, sizeof station_name, &needed);
  USEROBJECTFLAGS station_flags = {};
  const bool interactive = GetUserObjectInformationA(station, UOI_FLAGS, &station_flags,
                                                     sizeof station_flags, &needed) != 0 &&
                           (station_flags.dwFlags & WSF_VISIBLE) != 0;
  const LCID system_locale = GetSystemDefaultLCID();
  const LCID user_locale = GetUserDefaultLCID();
  const auto keyboard = LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)));
  out << "Desktop: window station " << station_name
      << (interactive ? " (interactive)" : " (not interactive)") << std::hex << ", system locale 0x"
      << system_locale << " " << LocaleName(system_locale) << ", user locale 0x" << user_locale
      << " " << LocaleName(user_locale) << std::dec << ", ANSI code page " << GetACP()
      << ", OEM code page " << GetOEMCP() << ", keyboard language 0x" << std::hex << keyboard
      << std::dec << " " << LocaleName(MAKELCID(keyboard, SORT_DEFAULT))
      << (RunningUnderWine() ? ", under Wine" : "") << "\n";
}

}  // namespace windows_test
