// Runs the built program as a process, as a shell or script would.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "row_name.h"

namespace {

struct ProcessResult {
  std::string output;
  int exit_status = -1;
};

ProcessResult RunQuillory(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t child = 0;
  char* no_environment[] = {nullptr};
  EXPECT_EQ(posix_spawn(&child, QUILLORY_PATH, &actions, nullptr, argv.data(), no_environment), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);

  ProcessResult run;
  char chunk[256];
  ssize_t got = 0;
  while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0) {
    run.output.append(chunk, static_cast<size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  return run;
}

struct EntryCase {
  const char* name;
  std::vector<std::string> argv;
  const char* output;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const EntryCase& row, std::ostream* out) { *out << row.name; }

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, PrintsOnlyUsageWithoutArgumentAndAlwaysExitsZero) {
  const ProcessResult run = RunQuillory(GetParam().argv);
  EXPECT_EQ(run.output, GetParam().output);
  EXPECT_EQ(run.exit_status, 0);
}

const char* const kUsage = "Usage: Quillory \"text to display\"\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, Entry,
    ::testing::Values(EntryCase{"NoArgument", {"quillory"}, kUsage},
                      // No argument vector at all (newer Linux kernels then supply an empty
                      // program name): the count is below 2 either way.
                      EntryCase{"EmptyArgumentVector", {}, kUsage},
                      EntryCase{"OneArgument", {"quillory", "Hello world"}, ""},
                      EntryCase{"TwoArguments", {"quillory", "first", "second"}, ""},
                      EntryCase{"EmptyArgument", {"quillory", ""}, ""}),
    RowName());

}  // namespace
