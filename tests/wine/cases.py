"""The Windows build's cases under Wine, each a row: its name (the ctest test's), its tier, its
command, the change it plants, and the status and lines it must end with. tests/wine/drive.py
runs them; docs/developer-guide.md says how to run one and how to add one.

A command is a program of tests/windows/runner_programs.txt and its arguments, run by Wine, or
("powershell", <one of the tests' own PowerShell scripts>, <its arguments>...), run by Windows'
PowerShell 7, where {release}, {work} and {scoop} stand for the case's own folders. What a case
needs besides is said by its fields (Row, below): the release it runs on, what stands in for
Windows PowerShell 5.1, the real Scoop, the change it plants (drive.py's table of plants says
what each changes); `drive.py list` refuses a row whose fields, arguments or plant it does not
know, naming the row.

The expected lines must appear in the case's output in this order, each whole; other lines may
come between them. A line "<end of output>" says the output ends there; a first line "<only
these lines>" says the output is exactly them, nothing before, between or after. Only what
truly varies is a placeholder: {number}, {tests} (GoogleTest's "0 tests", "1 test"), {hash} (a
SHA-256), {hex}, {port}, {path}, and {message} (text in Wine's or Windows' own words).
{version} is the project's version, exactly as the build tree records it. Lines that name the
README's quoting-table rows are made from README.md itself (readme_rows), so that a release's
new version or a new README row changes no row here.
"""
import os
import re
import textwrap
from dataclasses import dataclass, field
from pathlib import Path

# A 32-bit program in the build tree's prefix, beside the others, using no clipboard.
WINE = "wine"
# A 32-bit program that reads or writes the clipboard: on one of the clipboards, taking turns
# with the other cases there.
CLIPBOARD = "clipboard"
# Windows' PowerShell 7, in a 64-bit prefix of its own, with its own server and clipboard (and
# the 32-bit programs through WoW64, as on 64-bit Windows).
POWERSHELL = "wine64"


@dataclass(frozen=True)
class Change:
    """The change a row makes in its copy of its release before its command, said in words (the
    driver notes "drive.py planted: <said>"), as operations on the release folder's files: each
    names a file of the folder (a pattern matches every file it names) or, as
    "<the zip>/<member>", a member of its zip, which is then packed again with whatever members
    are left. Then it remakes what the row asks to match: "checksums" (the zip's .sha256 and
    quillory.exe.sha256), "build info" (the exe's SHA-256 in BUILD-INFO.txt). {version} in a path
    is the build's version; {signed} the signed release's build folder."""
    said: str
    operations: tuple
    remake: tuple = ()


def change(said, *operations, remake=()):
    return Change(said, operations, remake)


# The operations a change is made of.
def replace(path, pattern, text):
    """Each match of a regular expression (^ and $ at each line), in the file's text or, given
    as bytes, in its bytes."""
    return ("replace", path, pattern, text)


def add(path, text="", copy_of=""):
    """A file with this text, or a copy of another file; a folder, where the path ends in /."""
    return ("add", path, text, copy_of)


def append(path, text):
    return ("append", path, text)


def delete(path):
    return ("delete", path)


def move(path, to):
    return ("move", path, to)


def flip_byte(path, offset):
    """The byte at the offset, each bit of it flipped."""
    return ("flip-byte", path, offset)


ZIP = "Quillory-{version}-win32.zip"
REMAKES = ("checksums", "build info")


@dataclass(frozen=True)
class Row:
    name: str
    tier: str
    command: tuple
    expect: str
    status: int = 0
    # The change it makes in its release's copy, as data (Change, above).
    change: Change = None
    # A change to the run, which needs code: a name of the driver's table of plants
    # (drive.py's PLANTS).
    plant: str = ""
    # The release it runs on, a copy of the build's own for it to plant in: "unsigned" or
    # "signed"; its folder is {release} in the command.
    release: str = ""
    # What stands in for Windows PowerShell 5.1, which Wine lacks, in run_release_script.ps1:
    # "stand-in" (release_stand_ins.ps1) or "wine" (Wine's own stub).
    windows_powershell: str = ""
    # A copy of the real Scoop (QUILLORY_SCOOP), {scoop} in the command.
    scoop: bool = False
    # A job summary of its own, printed after its script's status.
    summary: bool = False
    # Environment changes: a value, or None to unset it.
    env: dict = field(default_factory=dict)
    # ctest fixtures it needs beyond its release's, made by the CMake tests.
    fixtures: tuple = ()
    # Where its programs start: the build tree, or the source tree (for README.md).
    cwd: str = "build"
    # Seconds for every attempt and step of it, where its tier's (90, or 180 for Windows'
    # PowerShell) is not enough.
    timeout: int = 0
    # A Windows' PowerShell case that uses its prefix's clipboard (labelled clipboard).
    clipboard: bool = False
    # Fields the row gives that a row does not have, which the driver refuses, naming the row.
    unknown: tuple = ()


FIELDS = {name for name in Row.__dataclass_fields__ if name != "unknown"}


def Case(name, tier, command, expect, **fields):
    """A row; a field no row has is kept aside for the driver to refuse, naming the row."""
    unknown = tuple(sorted(set(fields) - FIELDS))
    return Row(name, tier, command, expect,
               **{key: value for key, value in fields.items() if key in FIELDS}, unknown=unknown)


def locales(ctype=None, messages=None):
    """Wine takes the ANSI code page from LC_CTYPE and the input language from LC_MESSAGES: only
    the ones given count."""
    settings = {"LC_ALL": None, "LANGUAGE": None, "LANG": None}
    if ctype:
        settings["LC_CTYPE"] = ctype
    if messages:
        settings["LC_MESSAGES"] = messages
    return settings


# A quoting-table row's test name, as quoting_table_test.cpp names it: the text's letters and
# digits, each word capitalised, every other character but a blank by its name.
PUNCTUATION = {
    "!": "Bang", '"': "Quote", "#": "Hash", "$": "Dollar", "%": "Percent", "&": "Amp",
    "'": "Apostrophe", "(": "LeftParen", ")": "RightParen", "*": "Star", "+": "Plus",
    ",": "Comma", "-": "Minus", ".": "Dot", "/": "Slash", ":": "Colon", ";": "Semicolon",
    "<": "Less", "=": "Equals", ">": "Greater", "?": "Question", "@": "At", "[": "LeftBracket",
    "\\": "Backslash", "]": "RightBracket", "^": "Caret", "_": "Underscore", "`": "Backquote",
    "{": "LeftBrace", "|": "Pipe", "}": "RightBrace", "~": "Tilde"}


def row_name(text, spell_punctuation=True):
    """As quoting_table_test.cpp's NameOf: a column's heading gives its letters and digits alone
    (spell_punctuation False)."""
    name, word_start = "", True
    for character in text:
        if character.isascii() and character.isalnum():
            name += character.upper() if word_start else character
            word_start = False
            continue
        word_start = True
        if not spell_punctuation:
            continue
        if character in PUNCTUATION:
            name += PUNCTUATION[character]
        elif character > " ":
            name += "".join(f"X{byte:02X}" for byte in character.encode("utf-8"))
    return name or "EmptyText"


@dataclass(frozen=True)
class ReadmeRow:
    name: str
    text: str
    cells: dict  # a column's heading: its command


def code_span(cell):
    """A cell's inline code, read as GitHub reads a code span: opened and closed by runs of as
    many backticks, between which the code holds no run of that many, and a space dropped inside
    each end where both ends have one and the code is not all spaces (`` a`b `` is a`b); "" for
    any other cell ("an empty text")."""
    ticks = len(cell) - len(cell.lstrip("`"))
    if 0 < ticks and len(cell) > 2 * ticks and cell.endswith("`" * ticks) and cell[-ticks - 1] != "`":
        inside = cell[ticks:-ticks]
        if all(len(run) != ticks for run in re.findall(r"`+", inside)):
            if len(inside) >= 2 and inside[0] == inside[-1] == " " and inside.strip(" "):
                inside = inside[1:-1]
            return inside
    return ""


def readme_rows(lines):
    """The quoting table of a README's lines, row by row, read as GitHub reads it: cells split
    at each pipe but an escaped one, each cell's inline code, "an empty text" for the empty
    text."""
    rows, headings = [], None
    for line in lines:
        if headings is None:
            if line.startswith("| To copy "):
                headings = [cell.strip() for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
            continue
        if not line.startswith("|"):
            break
        cells = [cell.strip().replace("\\|", "|") for cell in re.split(r"(?<!\\)\|", line)[1:-1]]
        if set(cells[0]) <= {"-"}:
            continue
        code = [code_span(cell) for cell in cells]
        rows.append(ReadmeRow(row_name(code[0]), code[0], dict(zip(headings[1:], code[1:]))))
    return rows


SOURCE = Path(__file__).resolve().parents[2]
README_LINES = (SOURCE / "README.md").read_text(encoding="utf-8").splitlines()
README_ROWS = readme_rows(README_LINES)
# The rows that tests/windows/readme_with_more_rows.cmake adds after the table's last row in a
# copy of the README, as its quoting table can hold them: read as the README's rows are.
MORE_ROWS = readme_rows(
    [next(line for line in README_LINES if line.startswith("| To copy ")),
     *(line for line in (SOURCE / "tests" / "windows" / "more_readme_rows.md").read_text(
         encoding="utf-8").splitlines() if line.startswith("|"))])
# The rows a run takes: one, where QUILLORY_README_ROW names it (as quoting_table_test does).
ROW_ASKED = os.environ.get("QUILLORY_README_ROW")
ROWS_RUN = [row for row in README_ROWS if not ROW_ASKED or row.name == ROW_ASKED]
PS73, PS51 = "PowerShell 7.3 and later", "Windows PowerShell 5.1"
# Rows whose PowerShell 7.3 and 5.1 cells differ; of them, those whose 7.3 cell fails where
# arguments are passed as before 7.3. The README's own rule says which: such a PowerShell takes
# the 5.1 column, but for a text that ends in a backslash, which it doubles itself.
CELLS_DIFFER = [row for row in README_ROWS if row.cells[PS73] != row.cells[PS51]]
TELL_MODES_APART = [row for row in CELLS_DIFFER if not row.text.endswith("\\")]

GTEST = "--gtest_color=no"
README = "--readme=README.md"
# The runners' form of the Russian-keyboard run, which cannot always change the keyboard.
RUNNER_KEYBOARD = "--only-with-input-language=0419"
POWERSHELL_7_CELLS = "--gtest_filter=Readme/QuotingTable.CellCopiesItsText/PowerShell73AndLater_*"
# The PowerShell 7 column in parts side by side (GoogleTest's shards, a cell to a part while the
# column has no more rows than parts; the first part holds a cell whenever it has one).
POWERSHELL_7_PARTS = 7
# The scenarios' scripts, each running the release folder's own Windows scripts as they are.
RELEASE_SCRIPT = ("powershell", "tests/wine/run_release_script.ps1", "-Release", "{release}",
                  "-Work", "{work}")
# test_release.ps1 holds the build info's source commit to GITHUB_SHA where that is set, as in
# GitHub's jobs, whose variables reach the tests: each of its rows sets or unsets it itself.
WITHOUT_GITHUB_SHA = {"GITHUB_SHA": None}
JOB_COMMIT = "0" * 40
NOT_CHECKED = ("Not checked: the source commit that BUILD-INFO.txt names, as GITHUB_SHA is not "
               "set (GitHub's jobs set it).")
PACKED = "not exactly BUILD-INFO.txt, LICENSE, README.md and quillory.exe"
BUILD_INFO = f"{ZIP}/BUILD-INFO.txt"
# What a change remakes when it repacks the zip: both checksum files, so that only what it did
# can tell.
CHECKSUMS = ("checksums",)


def source_commit(commit):
    return replace(BUILD_INFO, r"^Source commit: .*(\r)$", f"Source commit: {commit}\\1")


def refused_by_the_release_script(name, refusal, change, env=WITHOUT_GITHUB_SHA,
                                  release="unsigned"):
    """A row whose change to its release the release script must refuse: its refusal's line,
    then the line of the script's status 1 and its job summary, which it ends with; Windows
    PowerShell 5.1 by the stand-in."""
    expect = [*textwrap.dedent(refusal).strip("\n").splitlines(),
              "run_release_script.ps1 ended with status 1", "Job summary:", "<end of output>"]
    return Case(name, POWERSHELL, RELEASE_SCRIPT, "\n".join(expect), status=1, change=change,
                clipboard=True, env=env, release=release, windows_powershell="stand-in",
                summary=True)


# The runs that need only the end-to-end suite of the release's programs.
ONLY_THE_END_TO_END_SUITE = change(
    "runner-programs.txt holds only end_to_end_tests",
    replace("windows-tests/runner-programs.txt", r"^(?!end_to_end_tests ).*\n", ""))
SCOOP_TRIAL = ("powershell", "tests/wine/run_scoop_trial.ps1", "-Release", "{release}",
               "-Work", "{work}\\trial", "-ScoopFrom", "{scoop}")
PREPARE_INSTALLS = ("powershell", "tests/wine/prepare_installs.ps1", "-Release", "{release}",
                    "-Work", "{work}")


def winget_step(version):
    return ("powershell", "tests/wine/run_winget_step.ps1", "-Release", "{release}",
            "-Work", "{work}", "-Winget", version)


NOT_VALIDATED = (" The manifests are not validated by winget here; the release's own check held "
                 "them to winget's schemas.")
WINGET_TOO_OLD = "winget 1.6.10121 cannot read the manifests' ManifestVersion 1.10.0, and"

CASES = [
    # --- The end-to-end suite, the support's own tests, the out-of-memory probe --------------
    Case("end_to_end", CLIPBOARD, ("end_to_end_tests", GTEST), """
        [  PASSED  ] {tests}.
        [  SKIPPED ] 1 test, listed below:
        [  SKIPPED ] Setting.IsTheOneAskedFor
        <end of output>
        """),
    # The suite for users whose keyboard's language is not the system's, either way round: it
    # checks that it got the code page and the input language named.
    Case("end_to_end_german_system_russian_keyboard", CLIPBOARD,
         ("end_to_end_tests", GTEST, "--ansi-code-page=1252", "--input-language=0419"), """
        [  PASSED  ] {tests}.
        <end of output>
        """, env=locales("de_DE.UTF-8", "ru_RU.UTF-8")),
    Case("end_to_end_russian_system_german_keyboard", CLIPBOARD,
         ("end_to_end_tests", GTEST, "--ansi-code-page=1251", "--input-language=0407"), """
        [  PASSED  ] {tests}.
        <end of output>
        """, env=locales("ru_RU.UTF-8", "de_DE.UTF-8")),
    # Without that keyboard every test is reported as skipped, never as passed; with it the
    # suite runs whole.
    Case("end_to_end_runner_keyboard_run_without_that_keyboard_is_skipped", CLIPBOARD,
         ("end_to_end_tests", GTEST, RUNNER_KEYBOARD), """
        end_to_end_tests: not run here: a program started now gets keyboard language {hex}, not 0419
        [  PASSED  ] 0 tests.
        [  SKIPPED ] Setting.IsTheOneAskedFor
        """, env=locales(messages="C")),
    Case("end_to_end_runner_keyboard_run_with_that_keyboard", CLIPBOARD,
         ("end_to_end_tests", GTEST, RUNNER_KEYBOARD), """
        [  PASSED  ] {tests}.
        <end of output>
        """, env=locales(messages="ru_RU.UTF-8")),
    # The suite against the exe unpacked from the release archive, and from the signed one.
    Case("end_to_end_from_archive", CLIPBOARD,
         ("end_to_end_tests", GTEST, "archive-check/unpacked/quillory.exe"), """
        quillory.exe under test: Z:{path}\\archive-check\\unpacked\\quillory.exe
        [  PASSED  ] {tests}.
        """, fixtures=("archive",)),
    Case("end_to_end_from_signed_archive", CLIPBOARD,
         ("end_to_end_tests", GTEST, "signed-archive-check/unpacked/quillory.exe"), """
        quillory.exe under test: Z:{path}\\signed-archive-check\\unpacked\\quillory.exe
        [  PASSED  ] {tests}.
        """, fixtures=("signed_archive",)),
    # The runner takes no argument it does not know for the exe's path.
    Case("end_to_end_refuses_an_unknown_option", WINE, ("end_to_end_tests", "--no-such-option"), """
        unexpected argument --no-such-option
        Usage: end_to_end_tests [GoogleTest options] [--ansi-code-page=<N>]
        """, status=2),
    # The test support's own promises: a hung run ends, a busy clipboard names its holder.
    Case("windows_test_support", CLIPBOARD, ("windows_test_support_tests", GTEST), """
        [  PASSED  ] {tests}.
        [  SKIPPED ] ProgramRun.NamesAJobItCouldNotMake
        <end of output>
        """, timeout=60),
    # Memory too short to copy the argument: status 0 and no output at all.
    Case("out_of_memory_ends_quietly_on_allocation", WINE, ("out_of_memory_probe", "allocation"), """
        <end of output>
        """),
    Case("out_of_memory_ends_quietly_on_length", WINE, ("out_of_memory_probe", "length"), """
        <end of output>
        """),

    # A start that Wine refused, and a wine process that crashed, are Wine's faults, not the
    # case's: the case runs again, saying so.
    Case("driver_runs_a_case_again_where_wine_refused_a_start", WINE,
         ("out_of_memory_probe", "length"), """
        drive.py planted: the first attempt run by run_in_console as after Wine refused its start
        drive.py: Wine refused to start a program (error 1359), not the case's fault; running driver_runs_a_case_again_where_wine_refused_a_start again, attempt 2 of 4
        <end of output>
        """, plant="wine-refuses-the-first-start"),
    Case("driver_runs_a_case_again_where_wine_powershell_ran_no_script", POWERSHELL,
         ("quoting_table_tests", GTEST, README,
          f"--gtest_filter=Readme/QuotingTable.CellCopiesItsText/PowerShell73AndLater_{README_ROWS[0].name}"),
         """
        drive.py planted: the first attempt's PowerShell cells taken as not run
        drive.py: Wine's PowerShell ended without running a script, not the case's fault; running driver_runs_a_case_again_where_wine_powershell_ran_no_script again, attempt 2 of 4
        [  PASSED  ] 1 test.
        <end of output>
        """, plant="powershell-runs-no-script-the-first-time", cwd="source", clipboard=True,
         env={"QUILLORY_README_ROW": None}),
    Case("driver_runs_a_case_again_where_wine_powershell_printed_nothing", POWERSHELL,
         ("powershell", "tests/wine/annotation_probe.ps1"), """
        drive.py planted: the first attempt's script one that prints nothing
        drive.py: Wine's PowerShell ended without running a script, not the case's fault; running driver_runs_a_case_again_where_wine_powershell_printed_nothing again, attempt 2 of 4
        ::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second
        annotation_probe.ps1 ended with status 0
        <end of output>
        """, plant="powershell-prints-nothing-the-first-time"),
    Case("driver_runs_a_case_again_where_wine_powershell_lost_its_drives", POWERSHELL,
         ("powershell", "tests/wine/annotation_probe.ps1"), """
        drive.py planted: the first attempt's script one that prints what Wine's PowerShell prints without its drives
        drive.py: Wine's PowerShell started without its file system drives, not the case's fault; running driver_runs_a_case_again_where_wine_powershell_lost_its_drives again, attempt 2 of 4
        ::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second
        annotation_probe.ps1 ended with status 0
        <end of output>
        """, plant="powershell-loses-its-drives-the-first-time"),
    Case("driver_runs_a_case_again_where_wine_powershell_took_its_program_for_its_script",
         POWERSHELL, ("powershell", "tests/wine/annotation_probe.ps1"), """
        drive.py planted: the first attempt's script one that prints what Wine's PowerShell prints where it took its own program for its script
        drive.py: Wine's PowerShell took its own program for its script, not the case's fault; running driver_runs_a_case_again_where_wine_powershell_took_its_program_for_its_script again, attempt 2 of 4
        ::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second
        annotation_probe.ps1 ended with status 0
        <end of output>
        """, plant="powershell-takes-its-program-for-its-script-the-first-time"),
    # Every attempt of a case is within its one time: a retry that cannot fit says so, and the
    # attempt that ran is held to the row.
    Case("driver_says_when_a_retry_has_no_time_left", WINE, ("out_of_memory_probe", "length"), """
        drive.py planted: the first attempt waits until 40% of the case's time is left, then is run by run_in_console as after Wine refused its start
        run_in_console: Wine refused to start it (error 1359: its new process ended while starting)
        drive.py: no time for attempt 2 of 4: the longest attempt took {number} s, and {number} s are left of the case's 10 s
        <end of output>
        """, status=125, plant="slow-refused-first-start", timeout=10),
    Case("driver_runs_a_case_again_where_wine_itself_crashed", WINE,
         ("out_of_memory_probe", "length"), """
        drive.py planted: the first attempt's wine process ended on signal 11
        drive.py: Wine itself ended on signal 11, not the case's fault; running driver_runs_a_case_again_where_wine_itself_crashed again, attempt 2 of 4
        <end of output>
        """, plant="wine-crashes-the-first-run"),

    # --- The README's quoting table -----------------------------------------------------------
    # Wine has cmd but only a stub of PowerShell: those columns are reported as not run.
    Case("quoting_table", CLIPBOARD, ("quoting_table_tests", GTEST, README), """
        Not run here: the PowerShell 7.3 and later column, as there is no pwsh.exe
        Not run here: the Windows PowerShell 5.1 column, as there is no powershell.exe
        [  PASSED  ] {tests}.
        <end of output>
        """, cwd="source"),
    # GoogleTest deals the cells to the parts in turn: part N takes the rows N, N + 7, ...
    *[Case(f"quoting_table_powershell_7_part_{part}_of_{POWERSHELL_7_PARTS}", POWERSHELL,
           ("quoting_table_tests", GTEST, README, POWERSHELL_7_CELLS), "\n".join([
               f"Note: This is test shard {part} of {POWERSHELL_7_PARTS}.",
               *[f"[       OK ] Readme/QuotingTable.CellCopiesItsText/PowerShell73AndLater_{row.name} "
                 "({number} ms)" for row in ROWS_RUN[part - 1::POWERSHELL_7_PARTS]],
               f"[  PASSED  ] {len(ROWS_RUN[part - 1::POWERSHELL_7_PARTS])} "
               f"test{'' if len(ROWS_RUN[part - 1::POWERSHELL_7_PARTS]) == 1 else 's'}.",
               "<end of output>"]), cwd="source", clipboard=True,
           env={"GTEST_TOTAL_SHARDS": str(POWERSHELL_7_PARTS), "GTEST_SHARD_INDEX": str(part - 1)})
      for part in range(1, POWERSHELL_7_PARTS + 1)],
    # With arguments passed as before 7.3 (planted), the rows whose PowerShell 7.3 and 5.1 cells
    # differ are run, and those that tell the modes apart fail, naming their cells. A text that
    # ends in a backslash does not: PowerShell 7 doubles it in either mode.
    Case("quoting_table_powershell_7_tells_legacy_argument_passing_apart", POWERSHELL,
         ("quoting_table_tests", GTEST, README, "--rows-that-tell-modes-apart",
          "--powershell-argument-passing=Legacy"), "\n".join([
        "Rows whose PowerShell 7.3 and Windows PowerShell 5.1 cells differ: "
        + " ".join(row.name for row in CELLS_DIFFER),
        f"[  FAILED  ] {len(TELL_MODES_APART)} test{'' if len(TELL_MODES_APART) == 1 else 's'}, "
        "listed below:",
        *[f"[  FAILED  ] Readme/QuotingTable.CellCopiesItsText/PowerShell73AndLater_{row.name}, "
          f"where GetParam() = {PS73}: {row.cells[PS73]} (to copy: {row.text})"
          for row in TELL_MODES_APART]]), status=1, cwd="source", clipboard=True,
         env={"QUILLORY_README_ROW": None}),
    # Rows a README can hold, in a copy of it with more rows (tests/windows/more_readme_rows.md):
    # a pipe escaped as GitHub's tables take it, a backtick in a code span of two, and two texts
    # that differ in their punctuation alone, each its own test.
    Case("quoting_table_takes_escaped_pipes_and_punctuation", CLIPBOARD,
         ("quoting_table_tests", GTEST, "--readme=readme-with-more-rows.md",
          "--gtest_filter=*_APipeB:*_AAmpB:*_ABackquoteB"), """
        [       OK ] Readme/QuotingTable.CellCopiesItsText/CmdExe_APipeB ({number} ms)
        [       OK ] Readme/QuotingTable.CellCopiesItsText/BatchFile_APipeB ({number} ms)
        [       OK ] Readme/QuotingTable.CellCopiesItsText/CmdExe_AAmpB ({number} ms)
        [       OK ] Readme/QuotingTable.CellCopiesItsText/BatchFile_AAmpB ({number} ms)
        [       OK ] Readme/QuotingTable.CellCopiesItsText/CmdExe_ABackquoteB ({number} ms)
        [       OK ] Readme/QuotingTable.CellCopiesItsText/BatchFile_ABackquoteB ({number} ms)
        [  PASSED  ] 6 tests.
        <end of output>
        """, fixtures=("readme_with_more_rows",), env={"QUILLORY_README_ROW": None}),
    # The program reads that copy's table as these rows do, cell for cell: the two readers of
    # the README, its own and the cases', held to the same rows.
    Case("quoting_table_reads_every_cell_as_the_cases_do", WINE,
         ("quoting_table_tests", "--readme=readme-with-more-rows.md", "--print-table"),
         "\n".join([*(f"{row_name(heading, False)}_{row.name}: {heading}: {command} "
                       f"(to copy: {row.text})"
                       for row in README_ROWS + MORE_ROWS for heading, command in row.cells.items()),
                     "<end of output>"]),
         fixtures=("readme_with_more_rows",), env={"QUILLORY_README_ROW": None}),
    # A row name that is none of the README's is refused, naming every row's.
    Case("quoting_table_names_the_rows_for_an_unknown_row", WINE,
         ("quoting_table_tests", GTEST, README), "\n".join([
        "quoting_table_tests: README.md has no row NoSuchRow (QUILLORY_README_ROW); its rows: "
        + " ".join(row.name for row in README_ROWS),
        "<end of output>"]), status=1, cwd="source", env={"QUILLORY_README_ROW": "NoSuchRow"}),

    # --- The release's own Windows test script, test_release.ps1 ------------------------------
    # The job summary: a paragraph a line. The unsigned release's run and the keyboard's check
    # what the script says of the signature and the keyboard, and run only the end-to-end suite,
    # whose keyboard run those are.
    Case("release_script_passes_the_unsigned_release", POWERSHELL,
         RELEASE_SCRIPT, f"""
        drive.py planted: runner-programs.txt holds only end_to_end_tests
        {NOT_CHECKED}
        ::warning title=Labelling not tested::Not run: the end-to-end suite with a Russian keyboard (0419), as this runner gave a new program another keyboard. {{message}}
        run_release_script.ps1 ended with status 0
        Job summary:
        Not signed: quillory.exe, as BUILD-INFO.txt says.

        Not run: the end-to-end suite with a Russian keyboard (0419), as this runner gave a new program another keyboard. {{message}}
        <end of output>
        """, change=ONLY_THE_END_TO_END_SUITE, clipboard=True, env=WITHOUT_GITHUB_SHA,
         release="unsigned", windows_powershell="stand-in", summary=True),
    # The signed release's run is the one that runs every program, the README's quoting table in
    # one row, each of whose cells has quotes to keep: the quoting-table cases run every cell
    # against the exe as built, which the archive's exe is but for its signature, and the
    # archive's README is the project's (archive_unpack). Wine gives programs a Russian
    # keyboard: the summary says the keyboard run ran.
    # Its build info names the commit that GITHUB_SHA gives, as a release built by the Linux job.
    Case("release_script_passes_the_signed_release", POWERSHELL,
         RELEASE_SCRIPT, """
        drive.py planted: BUILD-INFO.txt names the source commit 0000000000000000000000000000000000000000, the case's GITHUB_SHA
        Signed: quillory.exe by CN=Quillory throwaway test signing, valid (under Wine, which checks the signature and its hash, not trust).
        Only the row SayQuoteHiQuote (QUILLORY_README_ROW)
        [  PASSED  ] 3 tests.
        run_release_script.ps1 ended with status 0
        Job summary:
        Signed: quillory.exe by CN=Quillory throwaway test signing, valid (under Wine, which checks the signature and its hash, not trust).

        Passed: the end-to-end suite with a Russian keyboard (0419).
        <end of output>
        """, clipboard=True,
         env={**locales(messages="ru_RU.UTF-8"), "QUILLORY_README_ROW": "SayQuoteHiQuote",
              "GITHUB_SHA": JOB_COMMIT}, change=change(f"BUILD-INFO.txt names the source commit {JOB_COMMIT}, the case's GITHUB_SHA",
                       source_commit(JOB_COMMIT), remake=CHECKSUMS),
         release="signed", windows_powershell="stand-in", summary=True),
    # Wine's own Windows PowerShell cannot set a keyboard: said as such, apart from a runner
    # that does not give it.
    Case("release_script_reports_a_keyboard_it_could_not_set", POWERSHELL,
         RELEASE_SCRIPT, """
        drive.py planted: runner-programs.txt holds only end_to_end_tests
        ::warning title=Keyboard not set::Could not set the keyboard: {message}
        run_release_script.ps1 ended with status 0
        Job summary:
        Not signed: quillory.exe, as BUILD-INFO.txt says.

        Could not set the keyboard: {message}

        Not run: the end-to-end suite with a Russian keyboard (0419), as the keyboard could not be set. {message}
        <end of output>
        """, change=ONLY_THE_END_TO_END_SUITE, clipboard=True, env=WITHOUT_GITHUB_SHA,
         release="unsigned", windows_powershell="wine", summary=True),
    # A fault planted in a copy of the release, each refused with its own message.
    refused_by_the_release_script("release_script_refuses_a_changed_byte_in_the_zip", """
        test_release.ps1 failed: {path}\\Quillory-{version}-win32.zip has SHA-256 {hash}, not {hash} as {path}\\Quillory-{version}-win32.zip.sha256 says
        """, change("a byte of the zip changed", flip_byte(ZIP, 100))),
    refused_by_the_release_script("release_script_refuses_an_exe_checksum_that_is_not_the_exes", f"""
        test_release.ps1 failed: {{path}}\\quillory.exe has SHA-256 {{hash}}, not {"0" * 64} as {{path}}\\quillory.exe.sha256 says
        """, change("quillory.exe.sha256 names a SHA-256 that is not the exe's",
                   replace("quillory.exe.sha256", "^[0-9a-f]{64}", "0" * 64))),
    refused_by_the_release_script("release_script_refuses_a_zip_checksum_that_names_another_zip", """
        test_release.ps1 failed: {path}\\Quillory-{version}-win32.zip.sha256 holds "{hash}  Quillory-0.9.0-win32.zip\\n", not one line "<SHA-256 in lowercase>  Quillory-{version}-win32.zip" and a line feed, as sha256sum -c reads it
        """, change("the zip's checksum file names another zip",
                   replace(f"{ZIP}.sha256", "  .*$", "  Quillory-0.9.0-win32.zip"))),
    # The zip holds the four files the build packs and nothing else, and BUILD-INFO.txt is in the
    # form the build writes, for this version, built from the commit this run tests where
    # GitHub says which.
    refused_by_the_release_script("release_script_refuses_a_zip_with_a_file_more", f"""
        test_release.ps1 failed: {{path}}\\Quillory-{{version}}-win32.zip holds 'BUILD-INFO.txt', 'extra.txt', 'LICENSE', 'quillory.exe', 'README.md', {PACKED}
        """, change("the zip holds a file more",
                   add(f"{ZIP}/extra.txt", "a file the build does not pack\n"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_zip_with_a_file_fewer", f"""
        test_release.ps1 failed: {{path}}\\Quillory-{{version}}-win32.zip holds 'BUILD-INFO.txt', 'quillory.exe', 'README.md', {PACKED}
        """, change("the zip lacks LICENSE", delete(f"{ZIP}/LICENSE"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_zip_with_a_folder", f"""
        test_release.ps1 failed: {{path}}\\Quillory-{{version}}-win32.zip holds 'BUILD-INFO.txt', 'extras/', 'LICENSE', 'quillory.exe', 'README.md', {PACKED}
        """, change("the zip holds an empty folder", add(f"{ZIP}/extras/"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_zip_member_named_in_another_case", f"""
        test_release.ps1 failed: {{path}}\\Quillory-{{version}}-win32.zip holds 'BUILD-INFO.txt', 'LICENSE', 'quillory.exe', 'readme.md', {PACKED}
        """, change("the zip's README.md named readme.md",
                   move(f"{ZIP}/README.md", f"{ZIP}/readme.md"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_zip_member_named_with_a_path", f"""
        test_release.ps1 failed: {{path}}\\Quillory-{{version}}-win32.zip holds 'BUILD-INFO.txt', 'docs/LICENSE', 'quillory.exe', 'README.md', {PACKED}
        """, change("the zip's LICENSE in a folder, docs/LICENSE",
                   move(f"{ZIP}/LICENSE", f"{ZIP}/docs/LICENSE"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_build_info_with_its_lines_out_of_order", """
        test_release.ps1 failed: BUILD-INFO.txt line 2 is "quillory.exe as built, SHA-256: {hash}", where the build writes "quillory.exe SHA-256: <SHA-256>"
        """, change("BUILD-INFO.txt's second and third lines swapped",
                   replace(BUILD_INFO, r"\A(.*\n)(.*\n)(.*\n)", r"\1\3\2"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_build_info_with_a_doubled_line", """
        test_release.ps1 failed: BUILD-INFO.txt line 3 is "quillory.exe SHA-256: {hash}", where the build writes "quillory.exe as built, SHA-256: <SHA-256>"
        """, change("BUILD-INFO.txt's second line doubled",
                   replace(BUILD_INFO, r"\A(.*\n)(.*\n)", r"\1\2\2"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_build_info_of_another_version", """
        test_release.ps1 failed: BUILD-INFO.txt is for Quillory 0.9.0, not {version} as the zip's name says
        """, change("BUILD-INFO.txt names version 0.9.0",
                   replace(BUILD_INFO, r"\AQuillory \S+", "Quillory 0.9.0"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_build_info_of_another_commit", f"""
        test_release.ps1 failed: BUILD-INFO.txt names the source commit "{'1' * 40}", not {JOB_COMMIT}, the commit this run tests (GITHUB_SHA)
        """, change(f"BUILD-INFO.txt names the source commit {'1' * 40}",
                   source_commit("1" * 40), remake=CHECKSUMS), env={"GITHUB_SHA": JOB_COMMIT}),
    refused_by_the_release_script("release_script_refuses_a_build_info_with_uncommitted_changes", f"""
        test_release.ps1 failed: BUILD-INFO.txt names the source commit "{'2' * 40}, with uncommitted changes", not {'2' * 40}, the commit this run tests (GITHUB_SHA)
        """, change(f"BUILD-INFO.txt names the source commit {'2' * 40}, with uncommitted "
                   "changes", source_commit("2" * 40 + ", with uncommitted changes"),
                   remake=CHECKSUMS), env={"GITHUB_SHA": "2" * 40}),
    refused_by_the_release_script("release_script_refuses_an_exe_that_is_not_the_build_infos", """
        test_release.ps1 failed: {path}\\quillory.exe has SHA-256 {hash}, not {hash} as BUILD-INFO.txt says
        """, change("another exe in the zip, both checksum files made to match it: only "
                   "BUILD-INFO.txt's SHA-256 can tell",
                   replace(f"{ZIP}/quillory.exe", b"DOS mode", b"DOS Mode"), remake=CHECKSUMS)),
    refused_by_the_release_script("release_script_refuses_a_build_info_naming_another_certificate", f"""
        test_release.ps1 failed: quillory.exe is signed by certificate {{hash}}, not {"f" * 64} as BUILD-INFO.txt says
        """, change("BUILD-INFO.txt names another certificate's fingerprint",
                   replace(BUILD_INFO, r"^(Signing certificate SHA-256: )[0-9a-f]*(\r)$",
                           r"\g<1>" + "f" * 64 + r"\2"), remake=CHECKSUMS), release="signed"),
    refused_by_the_release_script("release_script_refuses_a_signed_exe_changed_after_signing", """
        test_release.ps1 failed: quillory.exe's signature is HashMismatch: {message}
        """, change("the signed exe changed after signing, its checksums and build info made to "
                   "match: only the signature can tell",
                   add(f"{ZIP}/quillory.exe", copy_of="{signed}/changed-after-signing.exe"),
                   remake=("checksums", "build info")), release="signed"),

    # --- The install trials' script, test_package_install.ps1 ---------------------------------
    # What it can run here without a package manager: the release served on loopback, and each
    # manifest's copy whose one change is its URL.
    Case("package_install_script_serves_the_release_and_copies_the_manifests", POWERSHELL,
         PREPARE_INSTALLS, """
        Prepared: the Scoop manifest's copy for http://127.0.0.1:{port}/Quillory-{version}-win32.zip, its one change the URL, and quillory.json downloaded while a client that sent nothing was connected.
        Scoop: test_package_install.ps1 -PrepareOnly ended with status 0
        Prepared: the Winget manifest's copy for http://127.0.0.1:{port}/Quillory-{version}-win32.zip, its one change the URL, and Quillory-{version}-win32.zip downloaded while a client that sent nothing was connected.
        Winget: test_package_install.ps1 -PrepareOnly ended with status 0
        prepare_installs.ps1 ended with status 0
        <end of output>
        """, release="unsigned"),
    # The Scoop trial with the real Scoop (QUILLORY_SCOOP): install from the served release, run
    # by name through the shim, the clipboard read back, uninstall. Each fault a user could meet
    # fails it, with a summary line that says why.
    Case("scoop_trial_installs_runs_by_name_and_uninstalls", POWERSHELL, SCOOP_TRIAL, """
        run_scoop_trial.ps1 ended with status 0
        Job summary:
        Passed: installed with Scoop from the release's manifest, ran by its name, uninstalled.
        <end of output>
        """,
         release="unsigned", scoop=True, summary=True),
    Case("scoop_trial_fails_on_a_zip_changed_after_its_manifest", POWERSHELL, SCOOP_TRIAL, """
        run_scoop_trial.ps1 ended with status 1
        Job summary:
        Failed: installing with Scoop from the release's manifest: scoop install --no-update-scoop http://127.0.0.1:{port}/quillory.json ended with status 1: Hash check failed!
        <end of output>
        """, status=1, change=change("the zip changed after its manifest was written",
                       append(ZIP, b"changed after its manifest was written")),
         release="unsigned", scoop=True, summary=True),
    Case("scoop_trial_fails_on_a_bin_the_zip_lacks", POWERSHELL, SCOOP_TRIAL, """
        run_scoop_trial.ps1 ended with status 1
        Job summary:
        Failed: installing with Scoop from the release's manifest: scoop install --no-update-scoop http://127.0.0.1:{port}/quillory.json ended with status 1: Creating shim for 'missing'. Can't shim 'missing.exe': File doesn't exist.
        <end of output>
        """, status=1, change=change("the Scoop manifest's bin names a file the zip lacks",
                       replace("quillory.json", '"bin": *"[^"]*"', '"bin": "missing.exe"')),
         release="unsigned", scoop=True, summary=True),
    Case("scoop_trial_fails_where_the_server_lacks_the_zip", POWERSHELL, SCOOP_TRIAL, """
        run_scoop_trial.ps1 ended with status 1
        Job summary:
        Failed: installing with Scoop from the release's manifest: scoop install --no-update-scoop http://127.0.0.1:{port}/quillory.json ended with status 1: The remote server returned an error: (404) Not Found. {message}
        <end of output>
        """, status=1, change=change("no zip for the release server to serve", delete(ZIP)),
         release="unsigned", scoop=True, summary=True),
    # The trials' parts under a pwsh step's 'Stop' preference: Scoop, run as a user's shell runs
    # it, goes on after an error of its own; Scoop's installer is taken only when it cloned
    # Scoop, and its zip fallback is named as such; the release server serves a download after
    # clients that reset, and its warnings reach the log.
    Case("package_install_support_runs_scoop_as_a_user_and_outlasts_resets", POWERSHELL,
         ("powershell", "tests/wine/package_install_support_probe.ps1", "-Release", "{release}",
          "-Work", "{work}"), """
        Stand-in Scoop: install quillory done
        Invoke-Scoop succeeded
        An installer that clones: taken
        An installer that falls back to its zips: Scoop's installer fell back to downloading zip files of Scoop's default branch, as it does when git is missing or its clone of Scoop fails: they hold no git history, so Scoop cannot be moved to its release
        An installer that gives up: Scoop's installer gave up (status 1)
        The zip was downloaded after the resetting clients
        WARNING: The release server could not {message}
        The release server stopped
        package_install_support_probe.ps1 ended with status 0
        <end of output>
        """, release="unsigned"),

    # --- The release's winget step, validate_winget_manifests.ps1 ----------------------------
    # Against stand-in wingets: one older than the manifests' ManifestVersion, which an update
    # leaves as it is, passes with a warning that names both versions, its update given the
    # step's token; a current one validates them, and refuses a copy whose files disagree; an
    # update that never returns is stopped at the bound, and a winget that cannot start is
    # named, each with a warning and a pass.
    Case("winget_step_passes_with_a_warning_where_winget_is_too_old", POWERSHELL,
         winget_step("1.6.10121"), f"""
        Stand-in Repair-WinGetPackageManager: -AllUsers -Latest -Force (GH_TOKEN given, 14 characters)
        ::warning title=winget too old for the manifests::{WINGET_TOO_OLD} after an update it is winget 1.6.10121.{NOT_VALIDATED}
        run_winget_step.ps1 ended with status 0
        Job summary:
        Not validated by winget: {WINGET_TOO_OLD} after an update it is winget 1.6.10121.{NOT_VALIDATED}
        <end of output>
        """,
         release="unsigned", summary=True),
    Case("winget_step_passes_where_a_current_winget_validates", POWERSHELL,
         winget_step("1.12.460"), """
        Manifest validation succeeded.
        run_winget_step.ps1 ended with status 0
        Job summary:
        Passed: winget 1.12.460 validates the winget manifests.
        <end of output>
        """,
         release="unsigned", summary=True),
    Case("winget_step_fails_where_a_current_winget_refuses", POWERSHELL,
         winget_step("1.12.460"), """
        Manifest Error: Field: PackageVersion Value: '0.0.1', '{version}' Inconsistent value in the manifest.
        run_winget_step.ps1 ended with status 1
        Job summary:
        Failed: winget 1.12.460 refuses the winget manifests (status {number}; its findings are in the log).
        <end of output>
        """, status=1, change=change("a winget locale file whose PackageVersion is another",
                       replace("winget/*.locale.*.yaml", "^PackageVersion: .*$",
                               "PackageVersion: '0.0.1'")),
         release="unsigned", summary=True),
    Case("winget_step_passes_with_a_warning_where_the_update_never_returns", POWERSHELL,
         winget_step("1.6.10121"), f"""
        drive.py planted: winget's update never returns, and the step's bound is 5 s
        Stand-in Repair-WinGetPackageManager: waiting for ever
        ::warning title=winget too old for the manifests::{WINGET_TOO_OLD} it could not be brought up to date: the update did not end within 5 s, and was stopped.{NOT_VALIDATED}
        run_winget_step.ps1 ended with status 0
        Job summary:
        Not validated by winget: {WINGET_TOO_OLD} it could not be brought up to date: the update did not end within 5 s, and was stopped.{NOT_VALIDATED}
        <end of output>
        """, plant="update-never-returns",
         release="unsigned", summary=True),
    Case("winget_step_passes_with_a_warning_where_winget_cannot_start", POWERSHELL,
         winget_step("FailsToStart"), f"""
        ::warning title=winget could not be run::winget could not be run or read: Program 'winget.exe' failed to run: The file cannot be accessed by the system; the manifests' ManifestVersion is 1.10.0.{NOT_VALIDATED}
        run_winget_step.ps1 ended with status 0
        Job summary:
        Not validated by winget: winget could not be run or read: Program 'winget.exe' failed to run: The file cannot be accessed by the system; the manifests' ManifestVersion is 1.10.0.{NOT_VALIDATED}
        <end of output>
        """,
         release="unsigned", summary=True),

    # --- The Windows scripts' own parts, and Wine under them ----------------------------------
    # An annotation keeps its whole text: a message of two lines with a % in it, and a title
    # with : and , in it, arrive as one workflow command.
    Case("annotation_keeps_its_whole_text", POWERSHELL,
         ("powershell", "tests/wine/annotation_probe.ps1"), """
        ::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second
        annotation_probe.ps1 ended with status 0
        <end of output>
        """),
    # No Wine program holds a case's output open: here Wine's services start late, with
    # Windows' PowerShell, and so inherit its output, which must still end when it does.
    Case("wine_services_started_late_hold_no_test_output", POWERSHELL,
         ("powershell", "tests/wine/annotation_probe.ps1"), """
        drive.py planted: Wine's services started late, with Windows' PowerShell, inheriting its output
        ::warning title=Planted%3A a%2C b::100%25 of the first line%0D%0Aand the second
        annotation_probe.ps1 ended with status 0
        <end of output>
        """, plant="late-services", timeout=75),
]
