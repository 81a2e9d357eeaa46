// The test support's own promises, which the suites' failures rely on to name their cause: a run
// that hangs with a grandchild holding its output ends within its limit, with nothing of it
// left; a run the test support cannot put in a job of its own is named as its failure, not the
// program's; and a clipboard held by another program makes the failure message name that
// program.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "windows/windows_test_support.h"

namespace {

using windows_test::Output;
using windows_test::ProcessResult;

// A program beside this one.
std::string ProgramBeside(const char* name) {
  const std::string self = windows_test::PathOfThisProgram();
  return self.substr(0, self.find_last_of("\\/") + 1) + name;
}

std::string HelperProgram() { return ProgramBeside("test_helper_program.exe"); }

std::string CmdPath() {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  return std::string(system) + "\\cmd.exe";
}

// A shell whose child never ends and holds the output pipe it inherited: the run ends, as a
// named timeout, within its limit, and the grandchild is ended with it.
TEST(ProgramRun, EndsAHungProcessTreeWithinItsLimit) {
  const std::string mutex = "quillory-test-hang-" + std::to_string(GetCurrentProcessId());
  constexpr DWORD kLimitMs = 3000;
  const DWORD start = GetTickCount();
  const ProcessResult run = windows_test::Run(
      "\"" + CmdPath() + R"(" /d /c "")" + HelperProgram() + "\" --hang " + mutex + "\"",
      Output::kPipe, nullptr, kLimitMs);
  const DWORD elapsed = GetTickCount() - start;

  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.ended) << "the hung run was not ended at its limit";
  EXPECT_LT(elapsed, kLimitMs + 5000) << "the run outlived its limit";
  EXPECT_NE(windows_test::DescribeEnd(run, "cmd.exe").find("did not end within its time limit"),
            std::string::npos);
  HANDLE left = OpenMutexA(SYNCHRONIZE, FALSE, mutex.c_str());
  EXPECT_EQ(left, nullptr) << "the hung grandchild still runs";
  if (left != nullptr) {
    CloseHandle(left);
  }
}

// The process that holds the clipboard open now, by its window; 0 when none names one.
DWORD ClipboardHolderProcess() {
  DWORD process_id = 0;
  HWND window = GetOpenClipboardWindow();
  if (window != nullptr) {
    GetWindowThreadProcessId(window, &process_id);
  }
  return process_id;
}

// A clipboard held open by another program: the patient open gives up, and the message names
// the holder's process and image, and the patience it was given.
TEST(Clipboard, BusyMessageNamesTheProgramHoldingIt) {
  ASSERT_TRUE(windows_test::WaitForQuietClipboard());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder = {};
  std::string command_line = "\"" + HelperProgram() + "\" --hold-clipboard 8000";
  ASSERT_TRUE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &holder));
  // The helper's own hold, not a desktop listener's that a change brings.
  const DWORD start = GetTickCount();
  while (ClipboardHolderProcess() != holder.dwProcessId && GetTickCount() - start < 5000) {
    Sleep(20);
  }
  const bool held_by_helper = ClipboardHolderProcess() == holder.dwProcessId;

  constexpr DWORD kPatienceMs = 500;
  const bool opened = windows_test::OpenClipboardPatiently(nullptr, kPatienceMs);
  if (opened) {
    CloseClipboard();
  }
  const std::string message = windows_test::ClipboardBusyMessage(kPatienceMs);
  TerminateProcess(holder.hProcess, 1);
  WaitForSingleObject(holder.hProcess, INFINITE);
  CloseHandle(holder.hThread);
  CloseHandle(holder.hProcess);

  ASSERT_TRUE(held_by_helper) << "the helper never held the clipboard; "
                              << windows_test::DescribeClipboardHolder();
  EXPECT_FALSE(opened);
  EXPECT_NE(message.find("busy for 500 ms, "), std::string::npos) << message;
  EXPECT_NE(message.find("of process " + std::to_string(holder.dwProcessId) + " ("),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("test_helper_program.exe"), std::string::npos) << message;
}

// A run from inside a job that limits its programs' user interface, as a CI runner's step may
// be, where Windows refuses a job of the run's own: the test support names its own failure
// and its error, and reports no exit status of the program.
TEST(ProgramRun, NamesAJobItCouldNotMake) {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  ASSERT_NE(job, nullptr);
  JOBOBJECT_BASIC_UI_RESTRICTIONS restrictions = {JOB_OBJECT_UILIMIT_HANDLES};
  ASSERT_NE(SetInformationJobObject(job, JobObjectBasicUIRestrictions, &restrictions,
                                    sizeof restrictions),
            0);
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(CreatePipe(&read_end, &write_end, &inheritable, 0), 0);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  // The run is the test support's, through the program that hands a run's status back.
  PROCESS_INFORMATION helper = {};
  std::string command_line =
      "\"" + ProgramBeside("run_in_console.exe") + "\" \"" + CmdPath() + "\" /d /c exit 3";
  // Out of this test's own job where that job allows it: Windows puts a process in a job with
  // user-interface limits only from outside any other job.
  constexpr DWORD kFlags = CREATE_NO_WINDOW | CREATE_SUSPENDED;
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                     kFlags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup,
                     &helper) == 0) {
    ASSERT_NE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, kFlags, nullptr,
                             nullptr, &startup, &helper),
              0);
  }
  CloseHandle(write_end);
  const bool in_job = AssignProcessToJobObject(job, helper.hProcess) != 0;
  const DWORD assign_error = GetLastError();
  ResumeThread(helper.hThread);
  std::string output;
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
    output.append(chunk, got);
  }
  DWORD exit_code = 0;
  if (WaitForSingleObject(helper.hProcess, 30000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(helper.hProcess, &exit_code);
  }
  TerminateProcess(helper.hProcess, 1);
  CloseHandle(helper.hThread);
  CloseHandle(helper.hProcess);
  CloseHandle(read_end);
  CloseHandle(job);

  if (!in_job) {
    GTEST_SKIP() << "not run here: this test may not put its helper in such a job (error "
                 << assign_error << "), as its own job lets no program leave it";
  }
  if (windows_test::RunningUnderWine() && exit_code == 3) {
    GTEST_SKIP() << "not run here: Wine lets a job nest in one with user-interface limits";
  }
  EXPECT_NE(output.find("/d /c exit 3 as it must: could not put it in a job of its own (error "),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("status"), std::string::npos) << output;
  EXPECT_EQ(exit_code, 125U) << "the command's own status came back: " << output;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::testing::InitGoogleTest(&argc, argv);
  windows_test::DescribeDesktop(std::cout);
  return RUN_ALL_TESTS();
}
