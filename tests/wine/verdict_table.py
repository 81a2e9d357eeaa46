#!/usr/bin/env python3
"""The driver's verdict held to its rules, row by row: a row's expected lines and status, the
output and status a run gave, and whether the verdict must pass it. Python alone, no Wine.

  verdict_table.py [<drive.py>]   each row through that driver's verdict (a planted copy's too)

Prints each row the verdict judged otherwise, then a count; status 1 where there was any.
"""
import contextlib
import importlib.util
import io
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The cases' table, which the driver imports, is beside this file, not beside a planted copy.
sys.path.append(str(HERE))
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
]


def load_driver(path):
    driver_file = importlib.util.spec_from_file_location("drive", path)
    driver = importlib.util.module_from_spec(driver_file)
    driver_file.loader.exec_module(driver)
    return driver


def main(arguments):
    driver = load_driver(Path(arguments[0]) if arguments else HERE / "drive.py")
    wrong = 0
    for name, expect, status, output, ended, passes in ROWS:
        case = cases.Case(name, cases.WINE, ("verdict",), expect, status=status)
        with contextlib.redirect_stdout(io.StringIO()):
            passed = driver.verdict(case, ended, list(output), VERSION) == 0
        if passed != passes:
            wrong += 1
            print(f"{name}: the verdict {'passed' if passed else 'failed'} it, where it should "
                  f"{'pass' if passes else 'fail'} it")
    print(f"{len(ROWS)} row(s), {wrong} judged otherwise")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
