// Runs every cell of the README's quoting table in its shell, with quillory on the PATH, and
// checks that the clipboard then holds the row's "To copy" text exactly. The table is read from
// the README itself, so that what users copy is what was run.
//   quoting_table_tests [GoogleTest options] --readme=<README.md> [--every-shell]
//                       [--powershell-argument-passing=<mode>] [--rows-that-tell-modes-apart]
//                       [--print-table]
// With --rows-that-tell-modes-apart, only the PowerShell 7.3 cells of the rows whose PowerShell
// 7.3 and Windows PowerShell 5.1 cells differ: the rows that arguments passed as 5.1 passes them
// must get wrong. With QUILLORY_README_ROW set to a row's test name (SayQuoteHiQuote), only that
// row's cells.
//                       [<path to the quillory.exe under test>]
// Without --every-shell, a shell that is missing (Wine has only a stub of Windows PowerShell)
// is reported once, by name, as not run, and its cells left out; with it, a missing shell fails
// its cells. With --print-table, it prints every cell as it read it, a line each, its test's
// name first, and runs none: the cases under Wine hold that to their own reading of the table.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "windows/windows_test_support.h"
#include "windows/wine_faults.h"

namespace {

using windows_test::Output;
using windows_test::ProcessResult;

enum class Shell : std::uint8_t { kCmd, kBatchFile, kPowerShell, kWindowsPowerShell };

struct Column {
  const char* heading;  // as the README's table heads it
  Shell shell;
  const char* program;  // found on the PATH
};

const Column kColumns[] = {
    {.heading = "cmd.exe", .shell = Shell::kCmd, .program = "cmd.exe"},
    {.heading = "batch file", .shell = Shell::kBatchFile, .program = "cmd.exe"},
    {.heading = "PowerShell 7.3 and later", .shell = Shell::kPowerShell, .program = "pwsh.exe"},
    {.heading = "Windows PowerShell 5.1",
     .shell = Shell::kWindowsPowerShell,
     .program = "powershell.exe"},
};

struct Cell {
  std::string text_to_copy;  // which names the test, with the shell
  const Column* column;
  std::string command;  // as the user types it
};

// Names a failing cell by its shell and command, not by its bytes.
void PrintTo(const Cell& cell, std::ostream* out) {
  *out << cell.column->heading << ": " << cell.command << " (to copy: " << cell.text_to_copy << ")";
}

bool every_shell_required = false;
bool modes_apart_only = false;
bool print_table = false;
// A line each PowerShell 7 script runs before its cell: a planted fault, which the table must
// catch, such as argument passing as before 7.3.
std::string powershell_argument_passing;
std::string quillory_path;
// Given by the driver alone, for the case that shows its retry: every PowerShell cell's script is
// taken as not run, as Wine's PowerShell now and then leaves it.
bool as_if_powershell_ran_no_script = false;

// A test's name from its text, which picks it in a --gtest_filter: its letters and digits, each
// word capitalised, and each other character by its name, so that texts that differ in their
// punctuation alone get names of their own: "say \"hi\"" gives SayQuoteHiQuote. Blanks only
// part words. A column's heading gives its letters and digits alone: "PowerShell 7.3 and later"
// gives PowerShell73AndLater.
std::string NameOf(const std::string& text, bool spell_punctuation = true) {
  static const std::map<char, const char*> kPunctuation = {
      {'!', "Bang"},         {'"', "Quote"}, {'#', "Hash"},        {'$', "Dollar"},
      {'%', "Percent"},      {'&', "Amp"},   {'\'', "Apostrophe"}, {'(', "LeftParen"},
      {')', "RightParen"},   {'*', "Star"},  {'+', "Plus"},        {',', "Comma"},
      {'-', "Minus"},        {'.', "Dot"},   {'/', "Slash"},       {':', "Colon"},
      {';', "Semicolon"},    {'<', "Less"},  {'=', "Equals"},      {'>', "Greater"},
      {'?', "Question"},     {'@', "At"},    {'[', "LeftBracket"}, {'\\', "Backslash"},
      {']', "RightBracket"}, {'^', "Caret"}, {'_', "Underscore"},  {'`', "Backquote"},
      {'{', "LeftBrace"},    {'|', "Pipe"},  {'}', "RightBrace"},  {'~', "Tilde"},
  };
  std::string name;
  bool word_start = true;
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (std::isalnum(byte) != 0 && byte < 0x80) {
      name += word_start ? static_cast<char>(std::toupper(byte)) : character;
      word_start = false;
      continue;
    }
    word_start = true;
    if (!spell_punctuation) {
      continue;
    }
    const auto punctuation = kPunctuation.find(character);
    if (punctuation != kPunctuation.end()) {
      name += punctuation->second;
    } else if (byte > ' ') {
      char code[4];
      std::snprintf(code, sizeof code, "X%02X", byte);
      name += code;
    }
  }
  return name.empty() ? "EmptyText" : name;
}

// The cells of a "| To copy | <shell> | ..." table, or a reason why none could be read.
std::vector<Cell> ReadTable(std::istream& readme, std::string& problem) {
  // As GitHub's Markdown splits a table row: at each pipe but an escaped one, "\\|", which
  // stands for a pipe in the cell, inline code included; the row's outer pipes bound it.
  const auto split_row = [](const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    const auto end_cell = [&cells, &cell] {
      const size_t first = cell.find_first_not_of(' ');
      const size_t last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
      cell.clear();
    };
    for (size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';
        ++i;
      } else if (line[i] == '|') {
        end_cell();
      } else {
        cell += line[i];
      }
    }
    if (cell.find_first_not_of(' ') != std::string::npos) {
      end_cell();  // a row without its closing pipe
    }
    return cells;
  };
  // A cell's inline code, read as GitHub reads a code span: opened and closed by runs of as many
  // backticks, between which the code holds no run of that many, and a space dropped inside
  // each end where both ends have one and the code is not all spaces (`` a`b `` is a`b); "an
  // empty text" stands for the empty text in the first column.
  const auto code = [&problem](const std::string& cell) {
    const size_t ticks = cell.find_first_not_of('`');
    if (ticks != 0 && ticks != std::string::npos && cell.size() > 2 * ticks &&
        cell.ends_with(std::string(ticks, '`')) && cell[cell.size() - ticks - 1] != '`') {
      std::string inside = cell.substr(ticks, cell.size() - (2 * ticks));
      bool closes_early = false;
      for (size_t run = inside.find('`'); run != std::string::npos;) {
        const size_t end = std::min(inside.find_first_not_of('`', run), inside.size());
        closes_early = closes_early || end - run == ticks;
        run = inside.find('`', end);
      }
      if (!closes_early) {
        if (inside.size() >= 2 && inside.front() == ' ' && inside.back() == ' ' &&
            inside.find_first_not_of(' ') != std::string::npos) {
          inside = inside.substr(1, inside.size() - 2);
        }
        return inside;
      }
    }
    if (cell != "an empty text") {
      problem = "a cell that is not inline code: " + cell;
    }
    return std::string();
  };

  std::vector<Cell> cells;
  std::vector<const Column*> columns;
  std::string line;
  std::map<std::string, std::string> texts_by_name;  // a test name: the text that gave it
  while (std::getline(readme, line)) {
    if (line.ends_with('\r')) {
      line.pop_back();
    }
    if (columns.empty()) {
      if (!line.starts_with("| To copy ")) {
        continue;
      }
      const std::vector<std::string> headings = split_row(line);
      for (size_t i = 1; i < headings.size(); ++i) {
        const Column* found = nullptr;
        for (const Column& column : kColumns) {
          if (headings[i] == column.heading) {
            found = &column;
          }
        }
        if (found == nullptr) {
          problem = "a column for a shell this test does not know: " + headings[i];
          return {};
        }
        columns.push_back(found);
      }
      std::getline(readme, line);  // the |---| line under the headings
      continue;
    }
    if (!line.starts_with("|")) {
      break;
    }
    const std::vector<std::string> row = split_row(line);
    if (row.size() != columns.size() + 1) {
      problem = "a row without a cell for each shell: " + line;
      return {};
    }
    const std::string text_to_copy = code(row[0]);
    const std::string name = NameOf(text_to_copy);
    if (!texts_by_name.emplace(name, text_to_copy).second) {
      problem = "two rows whose texts give the one test name " + name + ": `";
      problem += texts_by_name[name];
      problem += "` and `";
      problem += text_to_copy;
      problem += "`";
      return {};
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      cells.push_back(
          {.text_to_copy = text_to_copy, .column = columns[i], .command = code(row[i + 1])});
    }
  }
  if (cells.empty() && problem.empty()) {
    problem = "no quoting table";
  }
  return problem.empty() ? cells : std::vector<Cell>();
}

std::string FoundOnPath(const char* program) {
  char path[MAX_PATH];
  const DWORD length = SearchPathA(nullptr, program, nullptr, MAX_PATH, path, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

// A file of this run's own in the temporary folder, named for what it holds.
std::string TemporaryFile(const char* extension) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + "quillory-quoting-" + std::to_string(GetCurrentProcessId()) +
         extension;
}

// The file a PowerShell script under Wine leaves first of all, which shows that it ran.
std::string RanMark(const std::string& script_file) { return script_file + ".ran"; }

// What a PowerShell script runs before the cell as typed: nothing, on Windows. Under Wine 8,
// PowerShell 7's command search finds nothing on the PATH, so quillory is named by an alias to
// the one on it, which passes the arguments as the command found on the PATH would; and the
// script first leaves its mark (RanMark), since Wine's PowerShell now and then ends at once,
// with status 0, without running its script.
std::string PowerShellPreamble(const Cell& cell, const std::string& script_file) {
  std::string preamble;
  if (cell.column->shell != Shell::kPowerShell) {
    return preamble;
  }
  if (windows_test::RunningUnderWine()) {
    preamble += "Set-Content -LiteralPath '" + RanMark(script_file) + "' -Value ''\r\n";
    preamble += "Set-Alias quillory '" + quillory_path + "'\r\n";
  }
  if (!powershell_argument_passing.empty()) {
    preamble += "$PSNativeCommandArgumentPassing = '" + powershell_argument_passing + "'\r\n";
  }
  return preamble;
}

// The shell's own command line that runs the cell as the user would; a batch file or a script
// it writes for that is named in script_file, for the caller to delete.
std::string ShellCommandLine(const Cell& cell, const std::string& shell, std::string& script_file) {
  switch (cell.column->shell) {
    case Shell::kCmd:
      // /s: cmd takes what is inside the outer quotes exactly as typed.
      return "\"" + shell + "\" /d /s /c \"" + cell.command + "\"";
    case Shell::kBatchFile:
      script_file = TemporaryFile(".bat");
      std::ofstream(script_file, std::ios::binary) << "@echo off\r\n" << cell.command << "\r\n";
      return "\"" + shell + R"(" /d /s /c "")" + script_file + "\"\"";
    case Shell::kPowerShell:
    case Shell::kWindowsPowerShell:
      // A script file, parsed as typed, as a user's script is: no quoting rule of the command
      // line touches it, and its errors come back as text (Windows PowerShell 5.1 answers an
      // encoded command's redirected errors in CLIXML, whatever -OutputFormat says). UTF-8 with
      // its byte order mark, which 5.1 needs to read it as UTF-8. Policy: a script file may be
      // refused where a typed line is not.
      script_file = TemporaryFile(".ps1");
      std::ofstream(script_file, std::ios::binary)
          << "\xEF\xBB\xBF" << PowerShellPreamble(cell, script_file) << cell.command
          << "\r\nexit $LASTEXITCODE\r\n";
      return "\"" + shell + "\" -NoProfile -NonInteractive -ExecutionPolicy Bypass -File \"" +
             script_file + "\"";
  }
  return "";
}

// The column's shell as found on the PATH, or nothing. Wine's powershell.exe is a stub that runs
// nothing: for this test it is missing. Windows' own PowerShell 7 runs under Wine where it is on
// the PATH.
std::string ShellOf(const Column& column) {
  return column.shell == Shell::kWindowsPowerShell && windows_test::RunningUnderWine()
             ? std::string()
             : FoundOnPath(column.program);
}

void RunCell(const Cell& cell) {
  SCOPED_TRACE(std::string(cell.column->heading) + ": " + cell.command);
  const std::string shell = ShellOf(*cell.column);
  // Only where every shell is required: otherwise a missing shell's cells are left out.
  ASSERT_FALSE(shell.empty()) << "no " << cell.column->program << " here";
  windows_test::PutUnicodeText(windows_test::kOldText);
  windows_test::WaitForQuietClipboard();
  std::string script_file;
  const ProcessResult run =
      windows_test::Run(ShellCommandLine(cell, shell, script_file), Output::kPipeWithErrors);
  bool ran = true;
  if (!script_file.empty()) {
    DeleteFileA(script_file.c_str());
    ran = DeleteFileA(RanMark(script_file).c_str()) != 0 && !as_if_powershell_ran_no_script;
  }
  // A script that Wine's PowerShell ended without running, with status 0 and no output, says
  // nothing of the cell: said as Wine's fault, for the driver of the tests under Wine
  // (tests/wine/drive.py), which runs the case again.
  ASSERT_FALSE(cell.column->shell == Shell::kPowerShell && windows_test::RunningUnderWine() &&
               run.started && run.ended && run.exit_code == 0 && run.output.empty() && !ran)
      << wine_faults::kPowerShellRanNoScript;
  ASSERT_TRUE(run.started && run.ended) << windows_test::DescribeEnd(run, shell);
  EXPECT_EQ(run.exit_code, 0U) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(windows_test::ReadTextFormat(CF_TEXT), cell.text_to_copy);
}

// Read from the README before GoogleTest registers the table's tests.
std::vector<Cell> cells;

class QuotingTable : public ::testing::TestWithParam<Cell> {};

TEST_P(QuotingTable, CellCopiesItsText) { RunCell(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Readme, QuotingTable, ::testing::ValuesIn(cells),
                         [](const ::testing::TestParamInfo<Cell>& cell) {
                           return NameOf(cell.param.column->heading, false) + "_" +
                                  NameOf(cell.param.text_to_copy);
                         });

// Leaves in cells only the rows asked for (--rows-that-tell-modes-apart, QUILLORY_README_ROW),
// saying which; false, and why, where none is left.
bool KeepRowsAsked(const std::string& readme_path) {
  if (modes_apart_only) {
    std::map<std::string, std::string> windows_powershell_commands;
    for (const Cell& cell : cells) {
      if (cell.column->shell == Shell::kWindowsPowerShell) {
        windows_powershell_commands[cell.text_to_copy] = cell.command;
      }
    }
    std::erase_if(cells, [&windows_powershell_commands](const Cell& cell) {
      const auto other = windows_powershell_commands.find(cell.text_to_copy);
      return cell.column->shell != Shell::kPowerShell ||
             other == windows_powershell_commands.end() || other->second == cell.command;
    });
    std::cout << "Rows whose PowerShell 7.3 and Windows PowerShell 5.1 cells differ:";
    for (const Cell& cell : cells) {
      std::cout << " " << NameOf(cell.text_to_copy);
    }
    std::cout << "\n";
  }
  const char* row = std::getenv("QUILLORY_README_ROW");
  if (row != nullptr && *row != '\0') {
    // The rows' names, in the README's order, for a name that is none of them.
    std::vector<std::string> names;
    for (const Cell& cell : cells) {
      const std::string name = NameOf(cell.text_to_copy);
      if (std::ranges::find(names, name) == names.end()) {
        names.push_back(name);
      }
    }
    std::erase_if(cells, [row](const Cell& cell) { return NameOf(cell.text_to_copy) != row; });
    if (cells.empty() && !names.empty()) {
      std::fprintf(stderr, "quoting_table_tests: %s has no row %s (QUILLORY_README_ROW); its rows:",
                   readme_path.c_str(), row);
      for (const std::string& name : names) {
        std::fprintf(stderr, " %s", name.c_str());
      }
      std::fprintf(stderr, "\n");
      return false;
    }
    std::cout << "Only the row " << row << " (QUILLORY_README_ROW)\n";
  }
  if (cells.empty()) {
    std::fprintf(stderr, "quoting_table_tests: %s has no row %s\n", readme_path.c_str(),
                 modes_apart_only ? "whose PowerShell 7.3 and 5.1 cells differ"
                                  : "of that name (QUILLORY_README_ROW)");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A crash fails the test rather than waiting on a dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::string readme_path;
  std::vector<std::string> arguments_left;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option.starts_with("--gtest_")) {
      continue;  // GoogleTest's own, which it reads below
    }
    if (option.starts_with("--readme=")) {
      readme_path = option.substr(std::string("--readme=").size());
    } else if (option == "--every-shell") {
      every_shell_required = true;
    } else if (option == "--rows-that-tell-modes-apart") {
      modes_apart_only = true;
    } else if (option == "--print-table") {
      print_table = true;
    } else if (option == "--as-if-powershell-ran-no-script") {
      as_if_powershell_ran_no_script = true;
    } else if (option.starts_with("--powershell-argument-passing=")) {
      powershell_argument_passing = option.substr(option.find('=') + 1);
    } else {
      arguments_left.push_back(option);
    }
  }
  quillory_path = windows_test::QuilloryUnderTest(arguments_left);
  if (quillory_path.empty()) {
    return 2;
  }
  std::ifstream readme(readme_path, std::ios::binary);
  if (!readme) {
    std::fprintf(stderr, "quoting_table_tests: cannot read the README at '%s'\n",
                 readme_path.c_str());
    return 2;
  }
  std::string problem;
  cells = ReadTable(readme, problem);
  if (!problem.empty()) {
    std::fprintf(stderr, "quoting_table_tests: %s has %s\n", readme_path.c_str(), problem.c_str());
    return 1;
  }
  if (print_table) {
    for (const Cell& cell : cells) {
      std::cout << NameOf(cell.column->heading, false) << "_" << NameOf(cell.text_to_copy) << ": ";
      PrintTo(cell, &std::cout);
      std::cout << "\n";
    }
    return 0;
  }
  if (!KeepRowsAsked(readme_path)) {
    return 1;
  }

  // Each shell finds `quillory` as a user's would: on the PATH, in the exe's own folder first.
  const std::string folder = quillory_path.substr(0, quillory_path.find_last_of("\\/"));
  std::vector<char> path(32767);
  const DWORD length = GetEnvironmentVariableA("PATH", path.data(), 32767);
  SetEnvironmentVariableA("PATH", (folder + ";" + std::string(path.data(), length)).c_str());
  // Each PowerShell finds its own modules, as one a user starts does: a PowerShell 7 that
  // started this program leaves its module path, which Windows PowerShell 5.1 would take in.
  SetEnvironmentVariableA("PSModulePath", nullptr);

  // A shell that is not here, where that is allowed, is said once, and its cells left out.
  if (!every_shell_required) {
    for (const Column& column : kColumns) {
      if (ShellOf(column).empty()) {
        std::cout << "Not run here: the " << column.heading << " column, as there is no "
                  << column.program << "\n";
        std::erase_if(cells, [&column](const Cell& cell) { return cell.column == &column; });
      }
    }
  }

  ::testing::InitGoogleTest(&argc, argv);
  windows_test::DescribeDesktop(std::cout);
  std::cout << "quillory.exe on the PATH: " << quillory_path << "\n" << std::flush;
  return RUN_ALL_TESTS();
}
