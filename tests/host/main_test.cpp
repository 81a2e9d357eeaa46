// Runs the built program as a process, as a shell or script would, and reads what it left on
// the stand-in's clipboard.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "row_name.h"
#include "same_bytes.h"
#include "standin/standin.h"

namespace {

struct ProcessResult {
  std::string output;
  int exit_status = -1;
  std::optional<std::string> clipboard_text;  // CF_TEXT as the run closed the clipboard, if set
};

// The run's own file for the stand-in's clipboard text, in the test's temporary folder.
std::string ClipboardTextFile() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& letter : name) {
    if (letter == '/') {
      letter = '_';
    }
  }
  return ::testing::TempDir() + "quillory-clipboard-" + std::to_string(getpid()) + "-" + name;
}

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
  const std::string clipboard_file = ClipboardTextFile();
  std::remove(clipboard_file.c_str());
  std::string clipboard_setting =
      std::string(standin::kClipboardTextFileVariable) + "=" + clipboard_file;
  char* environment[] = {clipboard_setting.data(), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, QUILLORY_PATH, &actions, nullptr, argv.data(), environment), 0);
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
  std::ifstream clipboard(clipboard_file, std::ios::binary);
  if (clipboard) {
    run.clipboard_text.emplace(std::istreambuf_iterator<char>(clipboard),
                               std::istreambuf_iterator<char>());
    clipboard.close();
    std::remove(clipboard_file.c_str());
  }
  return run;
}

struct EntryCase {
  const char* name;
  std::vector<std::string> argv;
  const char* output;
  std::optional<std::string> copied;  // the text CF_TEXT then holds; none: clipboard untouched
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const EntryCase& row, std::ostream* out) { *out << row.name; }

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, CopiesFirstArgumentOrPrintsUsageAndAlwaysExitsZero) {
  const EntryCase& row = GetParam();
  const ProcessResult run = RunQuillory(row.argv);
  EXPECT_EQ(run.output, row.output);
  EXPECT_EQ(run.exit_status, 0);
  if (!row.copied) {
    EXPECT_FALSE(run.clipboard_text) << "the run put text on the clipboard";
  } else if (!run.clipboard_text) {
    ADD_FAILURE() << "the run put no text on the clipboard";
  } else {
    // CF_TEXT: the text's bytes, then one zero byte.
    EXPECT_TRUE(SameBytes(*row.copied + '\0', *run.clipboard_text));
  }
}

const char* const kUsage = "Usage: Quillory \"text to display\"\n";

INSTANTIATE_TEST_SUITE_P(
    Arguments, Entry,
    ::testing::Values(
        EntryCase{"NoArgument", {"quillory"}, kUsage, std::nullopt},
        // No argument vector at all (newer Linux kernels then supply an empty
        // program name): the count is below 2 either way.
        EntryCase{"EmptyArgumentVector", {}, kUsage, std::nullopt},
        EntryCase{"OneArgument", {"quillory", "Hello world"}, "", "Hello world"},
        EntryCase{"TwoArguments", {"quillory", "first", "second"}, "", "first"},
        EntryCase{"EmptyArgument", {"quillory", ""}, "", ""},
        EntryCase{"HighBitBytesAndLineEnds",
                  {"quillory", "caf\xE9\r\nna\xEFve\n\xFF"},
                  "",
                  "caf\xE9\r\nna\xEFve\n\xFF"},
        EntryCase{"Long", {"quillory", std::string(32000, 'q')}, "", std::string(32000, 'q')}),
    RowName());

}  // namespace
