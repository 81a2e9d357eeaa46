#include "windows/windows_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ios>
#include <iostream>
#include <thread>

namespace windows_test {

namespace {

std::string LocaleName(LCID locale) {
  char name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetLocaleInfoA(locale, LOCALE_SNAME, name, sizeof name) == 0) {
    return "?";
  }
  return name;
}

// What failed, with the error code Windows gave it.
std::string Failed(const char* what) {
  return std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

// A job that ends every process in it when its last handle is closed.
HANDLE CreateKillOnCloseJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) {
    return nullptr;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
      0) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    SetLastError(error);
    return nullptr;
  }
  return job;
}

// Ends every process in the job and waits, a second at most, until none is left: ending a job
// only starts its processes' ends.
void EndJob(HANDLE job) {
  TerminateJobObject(job, 1);
  const DWORD start = GetTickCount();
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  while (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr) != 0 &&
         accounting.ActiveProcesses > 0 && GetTickCount() - start < 1000) {
    Sleep(10);
  }
}

std::string UserObjectName(HANDLE object) {
  char name[256] = {};
  DWORD needed = 0;
  if (GetUserObjectInformationA(object, UOI_NAME, name, sizeof name, &needed) == 0) {
    return "?";
  }
  return name;
}

}  // namespace

ProcessResult Run(std::string command_line, Output output_kind, const char* working_directory,
                  DWORD timeout_ms) {
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ProcessResult run;
  HANDLE job = CreateKillOnCloseJob();
  if (job == nullptr) {
    run.failure = Failed("could not make a job to run it in");
    return run;
  }
  if (CreatePipe(&read_end, &write_end, &inheritable, 0) == 0) {
    run.failure = Failed("could not make its output pipe");
    CloseHandle(job);
    return run;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  if (output_kind == Output::kClosedPipe) {
    CloseHandle(read_end);
    read_end = nullptr;
  }

  // The pipe's write end is the one handle the child inherits, whatever else is inheritable in
  // this process (another run's pipe, a test framework's); where that cannot be said, the run
  // does not start, rather than inherit them all.
  SIZE_T attributes_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attributes_size);
  std::vector<char> attributes_memory(attributes_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_memory.data());
  const bool inherits = output_kind != Output::kNone;
  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = INVALID_HANDLE_VALUE;
  startup.StartupInfo.hStdOutput = inherits ? write_end : INVALID_HANDLE_VALUE;
  startup.StartupInfo.hStdError =
      output_kind == Output::kPipeWithErrors ? write_end : INVALID_HANDLE_VALUE;
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED;
  const bool listed =
      inherits && InitializeProcThreadAttributeList(attributes, 1, 0, &attributes_size) != 0;
  if (inherits &&
      (!listed || UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            static_cast<void*>(&write_end), sizeof write_end,
                                            nullptr, nullptr) == 0)) {
    run.failure = Failed("could not limit what it inherits to its output pipe");
  }
  if (listed) {
    startup.lpAttributeList = attributes;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION process = {};
  if (run.failure.empty()) {
    run.started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr,
                                 inherits ? TRUE : FALSE, flags, nullptr, working_directory,
                                 reinterpret_cast<STARTUPINFOA*>(&startup), &process) != 0;
    if (!run.started) {
      run.start_error = GetLastError();
      run.failure = Failed("could not start it");
    }
  }
  if (listed) {
    DeleteProcThreadAttributeList(attributes);
  }
  CloseHandle(write_end);
  if (run.started) {
    // In the job before it runs, so that everything it starts is in the job too. Windows
    // refuses a job inside another that limits its programs' user interface (as a CI runner's
    // may): then it is ended before it runs, and the run is the test support's failure.
    if (AssignProcessToJobObject(job, process.hProcess) == 0) {
      run.failure = Failed("could not put it in a job of its own");
      TerminateProcess(process.hProcess, 1);
    } else {
      ResumeThread(process.hThread);
    }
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
    run.ended =
        run.failure.empty() && WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0;
    // Whatever is left of the tree (all of it on a timeout; a grandchild the child left) ends
    // now, and with it the pipe's last write end: the reader meets its end.
    EndJob(job);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (run.ended) {
      GetExitCodeProcess(process.hProcess, &run.exit_code);
    }
    if (reader.joinable()) {
      reader.join();
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(job);
  if (read_end != nullptr) {
    CloseHandle(read_end);
  }
  return run;
}

std::string DescribeEnd(const ProcessResult& run, const std::string& program) {
  // Every run that did not start has its failure.
  if (!run.failure.empty()) {
    return "the test support could not run " + program + " as it must: " + run.failure +
           ". This says nothing of " + program;
  }
  if (!run.ended) {
    return program +
           " did not end within its time limit: it and every process it started "
           "were ended";
  }
  return program + " ended with status " + std::to_string(run.exit_code);
}

bool WaitForQuietClipboard() {
  const DWORD quiet_ms = RunningUnderWine() ? 100 : 500;
  constexpr DWORD kLimitMs = 10000;
  const DWORD start = GetTickCount();
  DWORD sequence = GetClipboardSequenceNumber();
  DWORD quiet_since = start;
  std::string last_holder;
  while (GetTickCount() - start < kLimitMs) {
    Sleep(20);
    const DWORD now = GetClipboardSequenceNumber();
    if (now != sequence) {
      sequence = now;
      quiet_since = GetTickCount();
    } else if (OpenClipboard(nullptr) == 0) {
      // A reader of the last change holds it: the quiet period starts again once it is done.
      last_holder = DescribeClipboardHolder();
      quiet_since = GetTickCount();
    } else {
      CloseClipboard();
      if (GetTickCount() - quiet_since >= quiet_ms) {
        return true;
      }
    }
  }
  ADD_FAILURE() << "the clipboard was not quiet for " << quiet_ms << " ms within "
                << kLimitMs / 1000 << " s: "
                << (last_holder.empty() ? "its contents kept changing" : "last " + last_holder);
  return false;
}

ClipboardData ReadFormat(UINT format) {
  ClipboardData data;
  if (!OpenClipboardPatiently()) {
    ADD_FAILURE() << "reading the clipboard: " << ClipboardBusyMessage();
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
  ASSERT_TRUE(OpenClipboardPatiently()) << "seeding the clipboard: " << ClipboardBusyMessage();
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
  DWORD needed = 0;
  USEROBJECTFLAGS station_flags = {};
  const bool interactive = GetUserObjectInformationA(station, UOI_FLAGS, &station_flags,
                                                     sizeof station_flags, &needed) != 0 &&
                           (station_flags.dwFlags & WSF_VISIBLE) != 0;
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const LCID system_locale = GetSystemDefaultLCID();
  const LCID user_locale = GetUserDefaultLCID();
  const auto keyboard = LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)));
  out << "Desktop: session " << session
      << (GetSystemMetrics(SM_REMOTESESSION) != 0 ? " (remote)" : " (local)") << ", window station "
      << UserObjectName(station) << (interactive ? " (interactive)" : " (not interactive)")
      << ", desktop " << UserObjectName(GetThreadDesktop(GetCurrentThreadId())) << std::hex
      << ", system locale 0x" << system_locale << " " << LocaleName(system_locale)
      << ", user locale 0x" << user_locale << " " << LocaleName(user_locale) << std::dec
      << ", ANSI code page " << GetACP() << ", OEM code page " << GetOEMCP()
      << ", keyboard language 0x" << std::hex << keyboard << std::dec << " "
      << LocaleName(MAKELCID(keyboard, SORT_DEFAULT)) << (RunningUnderWine() ? ", under Wine" : "")
      << "\n";
}

}  // namespace windows_test
