#!/usr/bin/env python3
"""The driver's verdict held to its rules, row by row: a row's expected lines and status, the
output and status a run gave, and whether the verdict must pass it. Python alone, no Wine. It
judges by itself, not by the verdict it tests: its status says.

  verdict_table.py                       each row through the driver's verdict: prints each row
                                         judged otherwise, then a count; status 1 where any was
  verdict_table.py --leniences           the names of LENIENCES, a line each, for CMake
  verdict_table.py --lenient <name> <scratch folder>
                                         each row through a copy of the driver planted lenient
                                         in that way: status 0 where exactly its rows (and no
                                         other) were judged otherwise
"""
import contextlib
import importlib.util
import io
import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The tables the driver imports, cases.py beside this file and tests/checks.py, are not beside a
# planted copy.
sys.path.append(str(HERE))
sys.path.append(str(HERE.parent))
import cases  # found through the path above

HASH = "0123456789abcdef" * 4
VERSION = {"version": "1.0.0"}

# name, expected lines, expected status, output, status it ended with, whether it passes
ROWS = [
    ("lines_in_order_with_others_between", "a\nb", 0, ["a", "other", "b", "more"], 0, True),
    ("a_missing_line", "a\nb", 0, ["a", "c"], 0, False),
    ("lines_in_the_wrong_order", "a\nb", 0, ["b", "a"], 0, False),
    ("the_end_of_output_where_it_ends", "a\n<end of output>", 0, ["a", ""], 0, True),
    ("output_after_the_end_of_output", "a\n<end of output>", 0, ["a", "b"], 0, False),
    ("the_status_asked_for", "a", 1, ["a"], 1, True),
    ("another_status", "a", 1, ["a"], 0, False),
    ("a_run_that_did_not_end", "a", 0, ["a"], None, False),
    ("a_line_inside_a_longer_one", "abc", 0, ["xabcx"], 0, False),
    ("a_line_that_begins_a_longer_one", "abc", 0, ["abcx"], 0, False),
    ("number", "status {number}", 0, ["status -12"], 0, True),
    ("number_with_a_point", "status {number}", 0, ["status 1.5"], 0, False),
    ("googletest_count", "[  PASSED  ] {tests}.", 0, ["[  PASSED  ] 1 test."], 0, True),
    ("googletest_count_without_a_number", "[  PASSED  ] {tests}.", 0, ["[  PASSED  ] tests."], 0,
     False),
    ("hash", "{hash}", 0, [HASH], 0, True),
    ("hash_a_digit_short", "{hash}", 0, [HASH[1:]], 0, False),
    ("hex", "language {hex}", 0, ["language 04aF"], 0, True),
    ("hex_with_another_letter", "language {hex}", 0, ["language 04g"], 0, False),
    ("port", "127.0.0.1:{port}/", 0, ["127.0.0.1:8080/"], 0, True),
    ("port_that_is_a_word", "127.0.0.1:{port}/", 0, ["127.0.0.1:port/"], 0, False),
    ("path", "under test: {path}", 0, ["under test: Z:\\work\\quillory.exe"], 0, True),
    ("path_with_a_blank", "under test: {path}", 0, ["under test: Z:\\my work"], 0, False),
    ("message", "failed: {message}", 0, ["failed: Access is denied."], 0, True),
    ("message_that_is_empty", "failed: {message}", 0, ["failed: "], 0, False),
    ("version_exactly", "Quillory {version}", 0, ["Quillory 1.0.0"], 0, True),
    ("another_version", "Quillory {version}", 0, ["Quillory 1.0.1"], 0, False),
    ("version_whose_dots_are_other_characters", "Quillory {version}", 0, ["Quillory 1x0x0"], 0,
     False),
    ("only_these_lines_exactly", "<only these lines>\na\nb", 0, ["a", "b", ""], 0, True),
    ("only_these_lines_with_one_before", "<only these lines>\na\nb", 0, ["x", "a", "b"], 0,
     False),
    ("only_these_lines_with_one_between", "<only these lines>\na\nb", 0, ["a", "x", "b"], 0,
     False),
    ("only_these_lines_with_one_after", "<only these lines>\na\nb", 0, ["a", "b", "x"], 0,
     False),
    ("only_no_line_and_none", "<only these lines>", 1, [], 1, True),
    ("only_no_line_and_one", "<only these lines>", 1, ["x"], 1, False),
]

# Each rule of the verdict taken out in a copy of the driver, by a change to its text, and the
# rows that copy must then pass though they should fail: those rows and no other.
LENIENCES = {
    "ignoring_the_status": (
        "elif status != case.status:", "elif False:", ["another_status"]),
    "ignoring_the_order": (
        "range(position, min(window, len(output)))", "range(min(window, len(output)))",
        ["lines_in_the_wrong_order"]),
    "ignoring_the_end_of_output": (
        "elif to_the_end and position < len(output):", "elif False:",
        ["output_after_the_end_of_output", "only_these_lines_with_one_after",
         "only_no_line_and_one"]),
    "ignoring_what_comes_between_only_these_lines": (
        "window = position + 1 if only else len(output)", "window = len(output)",
        ["only_these_lines_with_one_before", "only_these_lines_with_one_between"]),
    "taking_a_line_that_begins_a_longer_one": (
        'return re.compile(pattern + r"\\Z")', "return re.compile(pattern)",
        ["a_line_that_begins_a_longer_one", "number_with_a_point", "hex_with_another_letter",
         "path_with_a_blank"]),
    "taking_anything_for_a_placeholder": (
        'f"(?:{PLACEHOLDERS[part]})"', '".*"',
        ["number_with_a_point", "googletest_count_without_a_number", "hash_a_digit_short",
         "hex_with_another_letter", "port_that_is_a_word", "path_with_a_blank",
         "message_that_is_empty"]),
    "taking_the_version_as_a_pattern": (
        "re.escape(exact[part])", "exact[part]", ["version_whose_dots_are_other_characters"]),
}


def load_driver(path):
    driver_file = importlib.util.spec_from_file_location("drive", path)
    driver = importlib.util.module_from_spec(driver_file)
    driver_file.loader.exec_module(driver)
    return driver


def judged_otherwise(driver):
    """The rows that driver's verdict judges otherwise than they say, each with how."""
    wrong = []
    for name, expect, status, output, ended, passes in ROWS:
        case = cases.Case(name, cases.WINE, ("verdict",), expect, status=status)
        with contextlib.redirect_stdout(io.StringIO()):
            passed = driver.verdict(case, ended, list(output), VERSION) == 0
        if passed != passes:
            wrong.append((name, f"{name}: the verdict {'passed' if passed else 'failed'} it, "
                                f"where it should {'pass' if passes else 'fail'} it"))
    return wrong


def lenient(name, scratch):
    """The rows a copy of the driver without one rule judges otherwise, held to the lenience's."""
    text, lenient_text, rows = LENIENCES[name]
    driver = (HERE / "drive.py").read_text()
    if driver.count(text) != 1:
        print(f"verdict_table.py: drive.py holds {driver.count(text)} time(s), not once, the text "
              f"that {name} changes: {text}")
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    copy = scratch / "drive.py"
    copy.write_text(driver.replace(text, lenient_text))
    wrong = judged_otherwise(load_driver(copy))
    names = [row for row, _ in wrong]
    for _, said in wrong:
        print(said)
    print(f"{len(ROWS)} row(s), {len(wrong)} judged otherwise by the driver {name}")
    if names != rows:
        print(f"Not the rows that {name} must pass: {', '.join(rows)}")
        return 1
    return 0


def main(arguments):
    if arguments == ["--leniences"]:
        print("\n".join(LENIENCES))
        return 0
    if len(arguments) == 3 and arguments[0] == "--lenient" and arguments[1] in LENIENCES:
        return lenient(arguments[1], Path(arguments[2]))
    if arguments:
        print(__doc__)
        return 2
    wrong = judged_otherwise(load_driver(HERE / "drive.py"))
    for _, said in wrong:
        print(said)
    print(f"{len(ROWS)} row(s), {len(wrong)} judged otherwise")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
