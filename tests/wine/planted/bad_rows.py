"""Rows that the driver's listing must refuse, each with what the driver must say of it: for
`drive.py list --cases`, a field no row has, a plant the driver has not, an argument it does
not know, fields that disagree with the command, a change it cannot make, a run plant whose row
does not expect the line it notes, a fixture that no test sets up (of those its test gives), a
field its kind of row does not read, and a field of another type than a row's; for `drive.py
checks --checks`, the same kinds in a check's row, a setting the driver does not fill and a
Windows program run as a check. Run, it lists both tables as CMake does and judges the
driver's words itself, line by line: status 0 where they are exactly these.
  bad_rows.py"""
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parent), str(HERE.parents[1])]
from cases import POWERSHELL, RELEASE_SCRIPT, WINE, ZIP, Case, change, flip_byte
from checks import SOURCE_CHECKS, Row, add

CASES, CHECKS, REFUSALS = [], [], []


def refused(table, row, *refusals):
    table.append(row)
    kind = "case" if table is CASES else "check"
    REFUSALS.extend(f"drive.py: {kind} {row.name}: {refusal}" for refusal in refusals)


PROBE = ("powershell", "tests/wine/annotation_probe.ps1")
refused(CASES, Case("misspells_a_field", WINE, ("out_of_memory_probe", "length"),
                    "<end of output>", statuss=1),
        "it gives fields no row has: statuss (a row has change, clipboard, command, cwd, env, "
        "expect, fixtures, name, plant, release, scoop, status, summary, tier, timeout, "
        "windows_powershell)")
refused(CASES, Case("plants_what_the_driver_has_not", WINE, ("out_of_memory_probe", "length"),
                    "<end of output>", plant="no-such-plant"),
        "it plants 'no-such-plant', which is no plant of the driver's (late-services, "
        "powershell-loses-its-drives-the-first-time, powershell-prints-nothing-the-first-time, "
        "powershell-runs-no-script-the-first-time, "
        "powershell-takes-its-program-for-its-script-the-first-time, slow-refused-first-start, "
        "update-never-returns, wine-crashes-the-first-run, wine-refuses-the-first-start)")
refused(CASES, Case("misspells_what_stands_in", POWERSHELL, RELEASE_SCRIPT, "<end of output>",
                    release="unsigned", windows_powershell="standin"),
        "its windows_powershell is 'standin', not one of stand-in, wine")
refused(CASES, Case("fills_a_folder_the_driver_has_not", POWERSHELL, (*PROBE, "{home}"),
                    "<end of output>"),
        "its arguments hold {home}, which the driver does not fill ({release}, {work}, {scoop})")
refused(CASES, Case("plants_in_a_release_it_does_not_run_on", POWERSHELL, PROBE,
                    "<end of output>",
                    change=change("a byte of the zip changed", flip_byte(ZIP, 100))),
        "its change changes a release, but it runs on none")
refused(CASES, Case("changes_what_the_driver_cannot", POWERSHELL, RELEASE_SCRIPT,
                    "<end of output>", release="unsigned", windows_powershell="stand-in",
                    change=change("the zip renamed", ("rename", ZIP, "other.zip"),
                                  remake=("manifests",))),
        "its change holds ('rename', 'Quillory-{version}-win32.zip', 'other.zip'), which is no "
        "operation of the driver's (replace, add, append, delete, move, flip-byte)",
        "its change remakes manifests, which the driver does not (checksums, build info)")
refused(CASES, Case("expects_no_line_of_its_run_plant", POWERSHELL, PROBE, "<end of output>",
                    plant="late-services"),
        "it expects no line \"drive.py planted: Wine's services started late, with Windows' "
        "PowerShell, inheriting its output\", which the driver notes as its plant acts")
refused(CASES, Case("misspells_a_fixture", WINE, ("out_of_memory_probe", "length"),
                    "<end of output>", fixtures=("archve",)),
        "it needs the fixture(s) archve, which no test sets up (archive, signed_archive)")
refused(CASES, Case("labels_a_clipboard_it_does_not_read", WINE, ("out_of_memory_probe", "length"),
                    "<end of output>", clipboard=True),
        "its clipboard field labels a Windows' PowerShell row that uses its prefix's clipboard; "
        "a wine row's clipboard is its tier's")
refused(CASES, Case("starts_a_script_in_the_source_tree", POWERSHELL, PROBE, "<end of output>",
                    cwd="source"),
        "its cwd is for a program's row: a PowerShell script starts in the build tree")
refused(CASES, Case("gives_its_environment_as_a_string", WINE, ("out_of_memory_probe", "length"),
                    "<end of output>", env="LANG=C"),
        "its env is 'LANG=C', a str, not a dict")

LINT = ("{node}", "{source}/tests/workflow/lint_workflows.cjs")
refused(CHECKS, Row("check_misspells_a_field", SOURCE_CHECKS, LINT, "<end of output>",
                    statuss=1),
        "it gives fields no row has: statuss (a row has change, command, cwd, env, expect, "
        "fixtures, github_job, group, lock, name, sets_up, status)")
refused(CHECKS, Row("check_misspells_a_fixture", SOURCE_CHECKS, LINT, "<end of output>",
                    fixtures=("archve",)),
        "it needs the fixture(s) archve, which no test sets up (archive, signed_archive)")
refused(CHECKS, Row("check_gives_its_environment_as_a_string", SOURCE_CHECKS, LINT,
                    "<end of output>", env="NODE_PATH=/"),
        "its env is 'NODE_PATH=/', a str, not a dict")
refused(CHECKS, Row("check_names_a_setting_the_driver_has_not", SOURCE_CHECKS,
                    ("{nodejs}", "{source}/tests/workflow/lint_workflows.cjs"), """
                    {sourcee}
                    <end of output>
                    """),
        "it names nodejs, which is no setting or folder the driver fills (build, cmake, "
        "description, exe, license, node, node_modules, planted, planted_from_project, "
        "pwsh, pyflakes, python3, signature_max_bytes, source, version, work)",
        "its expected lines name sourcee, which is no setting, folder or placeholder")
refused(CHECKS, Row("check_runs_a_windows_program", SOURCE_CHECKS,
                    ("{build}/end_to_end_tests.exe",), "<end of output>"),
        "it runs {build}/end_to_end_tests.exe: a Windows program is a row of "
        "tests/wine/cases.py, which the driver runs under Wine")
refused(CHECKS, Row("check_expects_no_line_of_its_change", SOURCE_CHECKS, LINT,
                    "<end of output>", change=change("a workflow", add("a.yml", "on: push\n"))),
        "it expects no line \"drive.py planted: a workflow\", which the driver notes as its "
        "change is made")
refused(CHECKS, Row("check_ends_only_these_lines", SOURCE_CHECKS, LINT, """
                    a
                    <only these lines>
                    """),
        "its expected lines hold <only these lines> but as their first line, or with "
        "<end of output>")


def main():
    driver = [sys.executable, str(HERE.parent / "drive.py")]
    said = []
    for listing in (["list", "--fixtures", "archive,signed_archive", "--cases", __file__],
                    ["checks", "--group", SOURCE_CHECKS, "--fixtures", "archive,signed_archive",
                     "--checks", __file__]):
        ended = subprocess.run(driver + listing, capture_output=True, text=True, check=False)
        if ended.returncode != 1 or ended.stdout:
            print(f"drive.py {listing[0]} ended with status {ended.returncode}, not 1, "
                  f"printing:\n{ended.stdout}")
            return 1
        said.extend(ended.stderr.splitlines())
    wrong = [(number, expected, line) for number, (expected, line)
             in enumerate(zip(REFUSALS, said), 1) if expected != line]
    for number, expected, line in wrong[:5]:
        print(f"Line {number} of what the driver said differs:\n  expected: {expected}\n"
              f"  it said:  {line}")
    if len(said) != len(REFUSALS):
        print(f"The driver said {len(said)} line(s), not the {len(REFUSALS)} expected:",
              *said, sep="\n")
    if wrong or len(said) != len(REFUSALS):
        return 1
    print(f"Each of the {len(CASES) + len(CHECKS)} planted bad rows refused, as expected:",
          *said, sep="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
