// The test support's own promises, which the suites' failures rely on to name their cause: a run
// that hangs with a grandchild holding its output ends within its limit, and a clipboard held by
// another program makes the failure message name that program.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "windows/windows_test_support.h"

namespace {

using windows_test::Output;
using windows_test::ProcessResult;

std::string HelperProgram() {
  const std::string self = windows_test::PathOfThisProgram();
  return self.substr(0, self.find_last_of("\\/") + 1) + "test_helper_program.exe";
}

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

// A clipboard held open by another program: the patient open gives up, and the message names
// the holder's process and image.
TEST(Clipboard, BusyMessageNamesTheProgramHoldingIt) {
  ASSERT_TRUE(windows_test::WaitForQuietClipboard());
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION holder = {};
  std::string command_line = "\"" + HelperProgram() + "\" --hold-clipboard 8000";
  ASSERT_TRUE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &holder));
  const DWORD start = GetTickCount();
  while (GetOpenClipboardWindow() == nullptr && GetTickCount() - start < 5000) {
    Sleep(20);
  }

  EXPECT_FALSE(windows_test::OpenClipboardPatiently(nullptr, 500));
  const std::string message = windows_test::ClipboardBusyMessage();
  TerminateProcess(holder.hProcess, 1);
  WaitForSingleObject(holder.hProcess, INFINITE);
  CloseHandle(holder.hThread);
  CloseHandle(holder.hProcess);

  EXPECT_NE(message.find("of process " + std::to_string(holder.dwProcessId) + " ("),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("test_helper_program.exe"), std::string::npos) << message;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::testing::InitGoogleTest(&argc, argv);
  windows_test::DescribeDesktop(std::cout);
  return RUN_ALL_TESTS();
}
