// Runs a command line as a program started from a console window is run: with a console of its
// own (though no window), which some programs need to do anything at all. Windows' PowerShell
// started by Wine straight from Linux has none, and then does nothing and ends with status 0.
// Passes on what it wrote to either stream, and ends with its status, or with 125 and why when
// the run failed. Wine 8 now and then refuses a start with ERROR_INTERNAL_ERROR, which its
// NtCreateUserProcess gives when the new process ended before it had started, with no status:
// Wine's own failure, not the program's, said as such, for the driver of the tests under Wine
// (tests/wine/drive.py), which runs the case again. The driver alone gives
// --as-if-wine-refused-the-start, for the case that shows the retry: then nothing is started,
// and this ends as after such a refusal.
//   run_in_console [--as-if-wine-refused-the-start] <command line>
#include <windows.h>

#include <cstdio>
#include <string>

#include "windows/windows_test_support.h"
#include "windows/wine_faults.h"

namespace {

// The command line after this program's own name, as the shell gave it.
std::string CommandLineAfterProgramName() {
  const char* line = GetCommandLineA();
  bool quoted = false;
  for (; *line != '\0' && (quoted || (*line != ' ' && *line != '\t')); ++line) {
    quoted = *line == '"' ? !quoted : quoted;
  }
  while (*line == ' ' || *line == '\t') {
    ++line;
  }
  return line;
}

}  // namespace

int main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::string command_line = CommandLineAfterProgramName();
  const std::string refusal_option = "--as-if-wine-refused-the-start ";
  const bool as_if_refused = command_line.starts_with(refusal_option);
  if (as_if_refused) {
    command_line.erase(0, refusal_option.size());
  }
  if (command_line.empty()) {
    std::fputs("usage: run_in_console [--as-if-wine-refused-the-start] <command line>\n", stderr);
    return 2;
  }
  windows_test::ProcessResult run;
  if (as_if_refused) {
    run.start_error = ERROR_INTERNAL_ERROR;
  } else {
    // Without a limit of its own: the test that runs it has one.
    run = windows_test::Run(command_line, windows_test::Output::kPipeWithErrors, nullptr, INFINITE);
  }
  if (!run.started && run.start_error == ERROR_INTERNAL_ERROR) {
    std::fprintf(stderr, "%s\n", wine_faults::kWineRefusedAStart);
    return 125;
  }
  std::fwrite(run.output.data(), 1, run.output.size(), stdout);
  if (!run.ended) {
    std::fprintf(stderr, "%s\n", windows_test::DescribeEnd(run, command_line).c_str());
    return 125;
  }
  return static_cast<int>(run.exit_code);
}
