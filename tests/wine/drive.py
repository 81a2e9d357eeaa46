#!/usr/bin/env python3
"""The table's driver: the one program that starts Wine for the Windows build's tests, and the
runner of every check whose output is judged.

It owns the Wine side: the 32-bit prefixes (the build tree's, and the clipboards' that the
clipboard cases take turns on), their servers and the build tree's lock, the 64-bit template
and each Windows' PowerShell case's prefix made from it, the run of Windows' PowerShell in a
console of its own, the release folders the release's scripts run on and the change a case
plants in one, and every retry of a start that Wine refused. The cases are rows of
tests/wine/cases.py: each a name, a tier, a command, a planted change, the status and the lines
it must end with. CMake registers one ctest test for each row of `list`. The checks that are
not Windows programs are rows of tests/checks.py, run by `check` and judged by the same verdict;
CMake registers one test for each row of a group's `checks`.

  drive.py list --fixtures <a,b,...> [--cases <table.py>]
                                         the cases, as JSON, for CMake, which gives the fixtures
                                         its tests set up; refuses a row it does not know or
                                         could not run, naming it
  drive.py run <case>                    runs a case and holds it to its row (status 77: skipped)
  drive.py servers start|stop            the 32-bit clipboards' servers, for a whole ctest run
  drive.py prefix <folder>               makes a 32-bit prefix (the build does, beside compiling)
  drive.py template                      makes the 64-bit prefixes' template
  drive.py check-registered [<tree>]     no test of the tree starts Wine or an .exe but through this
  drive.py checks --group <group> --fixtures <a,b,...> [--checks <table.py>]
                                         a group's checks, as JSON, for CMake; refuses a row of
                                         the table it does not know or could not run, naming it
  drive.py check <check>                 runs a check in the build tree it is run in (its
                                         checks.json) and holds it to its row

The build tree's settings (its programs, Windows' PowerShell, the releases the cases run on)
are in <build tree>/windows-cases.json, which CMake writes; the build tree is the working
folder, or QUILLORY_WINDOWS_BUILD (a relative path, as every path setting, from the project
folder).

What Wine needs and a Windows user does not is here, each where it is said: the prefixes'
settings (tools/wine_settings.txt), the servers and the build tree's lock (tools/build_lock.sh),
the 64-bit prefixes and Windows' .NET settings, a console for Windows' PowerShell
(run_in_console.exe), the one line Wine prints at each start in a 64-bit prefix, and the
retries: Wine now and then refuses a start (error 1359), its PowerShell now and then ends before
running its script, and the wine process itself now and then ends on a signal after a whole run.
The programs that see the first two say so in the words of tests/windows/wine_faults.txt; the
driver sees the third; and it runs the case again, up to four times within the case's one time
bound, saying so in the case's output. The stand-ins are tests/wine/*.ps1: Windows PowerShell
5.1 for the keyboard, winget, Scoop's installer; the real Scoop comes from QUILLORY_SCOOP. In
Scoop's run, Wine needs no junctions and a user Path (run_scoop_trial.ps1); quillory is named
by an alias, since Wine 8's PowerShell finds nothing on the PATH (quoting_table_test.cpp, the
trials' Invoke-NewShell); the locales come from LC_CTYPE and LC_MESSAGES, as Wine's
SPI_SETDEFAULTINPUTLANG fails.

Why Python: the Windows side's setup, planting and verdicts were in CMake, shell, PowerShell and
C++; one language that every Debian machine has, with processes, files, JSON and text diffs in
its standard library, holds them in one program that reads a case's row as data.
"""
import difflib
import functools
import hashlib
import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(HERE))
import cases as table  # beside this file, found through the path above
sys.path.insert(0, str(SOURCE / "tests"))
import checks as check_table  # tests/checks.py, found through the path above

# How many 32-bit clipboards the clipboard cases take turns on: each a prefix with a server and a
# lock of its own, so that three turns go on at once.
CLIPBOARDS = 3
# A hang is named within minutes, below ctest's own timeout, which is a little longer.
DEFAULT_TIMEOUT = {table.WINE: 90, table.CLIPBOARD: 90, table.POWERSHELL: 180}
TIMEOUT_MARGIN = 15

# Wine's starts that fail for Wine's own reasons, each said by a line that the program which saw
# it prints, and a wine process ended by a signal (wine_fault); the case is then run again, a few
# times, saying so. Nothing else is ever run again.
RETRIES = 4
# What the driver says of each line of tests/windows/wine_faults.txt, by its name there.
WINE_FAULT_SAID = {
    # Wine 8 now and then refuses a start with ERROR_INTERNAL_ERROR: NtCreateUserProcess gives
    # it when the new process ended before it had started (run_in_console.cpp).
    "kWineRefusedAStart": "Wine refused to start a program (error 1359)",
    # Wine's PowerShell now and then ends at once, with status 0, before running its script
    # (quoting_table_test.cpp).
    "kPowerShellRanNoScript": "Wine's PowerShell ended without running a script",
    # Wine's PowerShell now and then starts without its file system drives, and then knows none
    # of its own cmdlets (seen in a quoting-table cell's script): its own line.
    "kPowerShellLostItsDrives": "Wine's PowerShell started without its file system drives",
    # A PowerShell that a script starts (Scoop's, in package_install_support.ps1) now and then
    # takes its own program's path for the -File it was given, under load (seen once in a
    # Scoop trial on 2 cores): "Processing -File '...\pwsh.exe' failed because the file does not
    # have a '.ps1' extension."
    "kPowerShellTookItsProgramForItsScript": "Wine's PowerShell took its own program for its script",
}


def wine_faults():
    """The lines that say Wine failed a case, as the programs print them, each with what the
    driver says of it: tests/windows/wine_faults.txt, read as it is."""
    faults = {}
    for line in (SOURCE / "tests" / "windows" / "wine_faults.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            name, text = line.split(" ", 1)
            if name not in WINE_FAULT_SAID:
                sys.exit(f"drive.py: tests/windows/wine_faults.txt names {name}, of which "
                         "WINE_FAULT_SAID says nothing")
            faults[text] = WINE_FAULT_SAID[name]
    return faults
# The one line Wine prints at every start of a program in a 64-bit prefix: it cannot read the
# volume label of Z:, the root.
WINE_VOLUME_NOTE = (r'wine: Read access denied for device L"\\??\\Z:\\", '
                    'FS volume label and serial are not available.')

# What truly varies in a case's lines, by name; everything else of a line is compared exactly.
PLACEHOLDERS = {
    "number": r"-?[0-9]+",
    "tests": r"[0-9]+ tests?",          # GoogleTest's count of tests
    "hash": r"[0-9A-Fa-f]{64}",         # a SHA-256
    "hex": r"[0-9A-Fa-f]+",
    "port": r"[0-9]+",                  # the port the system chose for a local server
    "path": r"\S+",
    "message": r".+",                   # a message in Wine's or Windows' own words
}


def say(*lines):
    for line in lines:
        print(line, flush=True)


def setting_path(name):
    """A path setting of the environment, a relative one taken from the project folder, where the
    guide's commands run (ctest runs this in a folder of the build tree); None where unset."""
    value = os.environ.get(name)
    return (SOURCE / value).resolve() if value else None


def build_tree():
    return setting_path("QUILLORY_WINDOWS_BUILD") or Path.cwd().resolve()


def settings(build):
    path = build / "windows-cases.json"
    if not path.is_file():
        sys.exit(f"drive.py: no {path}: run it from the Windows build tree, which CMake configured")
    return json.loads(path.read_text())


def wine_settings(prefixes):
    """Wine's settings for the 32-bit ("win32") or 64-bit ("win64") prefixes, as
    tools/wine_settings.txt gives them."""
    settings = {}
    for line in (SOURCE / "tools" / "wine_settings.txt").read_text().splitlines():
        if line and not line.startswith("#") and line.split(" ", 1)[0] == prefixes:
            name, value = line.split(" ", 1)[1].split("=", 1)
            settings[name] = value
    return settings


def windows_path(path):
    """The Windows path that Wine maps a Linux path to (Z: is the root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# The cases as CMake registers them

def clipboard_of(case_name, rows=None):
    """The clipboard a clipboard case takes its turn on, 0 to CLIPBOARDS - 1: dealt in turn, in
    the table's order."""
    clipboard_cases = [case.name for case in rows or table.CASES if case.tier == table.CLIPBOARD]
    return clipboard_cases.index(case_name) % CLIPBOARDS


def clipboard_lock(number):
    return "clipboard" if number == 0 else f"clipboard-{number + 1}"


# A row's release field, and the ctest fixture that gathers that release.
RELEASES = {"unsigned": "release", "signed": "signed_release"}
FOLDERS = ("{release}", "{work}", "{scoop}")


def field_problems(row, declaration, fields):
    """A row's fields that no row of its table has, and those of another type than declared."""
    problems = []
    if row.unknown:
        problems.append(f"it gives fields no row has: {', '.join(row.unknown)} (a row has "
                        f"{', '.join(sorted(fields))})")
    for name, declared in declaration.__dataclass_fields__.items():
        value = getattr(row, name)
        if value is None and declared.default is None:
            continue  # a field that a row may leave out, as its change
        if not isinstance(value, declared.type) or (declared.type is int and isinstance(value, bool)):
            problems.append(f"its {name} is {value!r}, a {type(value).__name__}, not a "
                            f"{declared.type.__name__}")
    return problems


def fixture_problems(needed, fixtures):
    missing = [fixture for fixture in needed if fixture not in fixtures]
    return [f"it needs the fixture(s) {', '.join(missing)}, which no test sets up "
            f"({', '.join(sorted(fixtures))})"] if missing else []


def operation_problems(change):
    return [f"its change holds {operation!r}, which is no operation of the driver's "
            f"({', '.join(OPERATIONS)})" for operation in change.operations
            if not isinstance(operation, tuple) or not operation or operation[0] not in OPERATIONS]


def problems_of(case, programs, fixtures):
    """What in a row the driver does not know, what it could not run (a field of another type
    than a row's, a fixture that no test sets up, among fixtures), or what its fields and
    command disagree on, among them a field that its kind of row does not read."""
    problems = field_problems(case, table.Row, table.FIELDS)
    if problems:
        return problems
    problems.extend(fixture_problems(case.fixtures, fixtures))
    if case.tier not in DEFAULT_TIMEOUT:
        problems.append(f"it has no tier {case.tier!r}")
    program, arguments = case.command[0], case.command[1:]
    if program not in programs and program not in ACTIONS:
        problems.append(f"it runs {program}, which is neither a program of "
                        "tests/windows/runner_programs.txt, which the runners run too, nor an "
                        f"action of the driver ({', '.join(sorted(ACTIONS))})")
    placeholders = set(re.findall(r"\{\w+\}", " ".join(arguments)))
    if program in ACTIONS:
        if not arguments or not (SOURCE / arguments[0]).is_file():
            problems.append(f"its script {arguments[0] if arguments else '(none)'} is no file of "
                            "the source tree")
        if placeholders - set(FOLDERS):
            problems.append(f"its arguments hold {', '.join(sorted(placeholders - set(FOLDERS)))}, "
                            f"which the driver does not fill ({', '.join(FOLDERS)})")
    elif placeholders:
        problems.append("its program's arguments hold placeholders, which the driver fills only "
                        "for a PowerShell script")
    if case.release and case.release not in RELEASES:
        problems.append(f"it runs on the release {case.release!r}, not one of "
                        f"{', '.join(RELEASES)}")
    if bool(case.release) != ("{release}" in placeholders):
        problems.append("its release field and its command's {release} disagree")
    if case.scoop != ("{scoop}" in placeholders):
        problems.append("its scoop field and its command's {scoop} disagree")
    if case.windows_powershell and case.windows_powershell not in WINDOWS_POWERSHELL:
        problems.append(f"its windows_powershell is {case.windows_powershell!r}, not one of "
                        f"{', '.join(WINDOWS_POWERSHELL)}")
    if (case.windows_powershell or case.summary) and program not in ACTIONS:
        problems.append("its windows_powershell or summary field is for a PowerShell script")
    if case.clipboard and case.tier != table.POWERSHELL:
        problems.append(f"its clipboard field labels a Windows' PowerShell row that uses its "
                        f"prefix's clipboard; a {case.tier} row's clipboard is its tier's")
    if case.cwd != "build" and program in ACTIONS:
        problems.append("its cwd is for a program's row: a PowerShell script starts in the build "
                        "tree")
    plant = PLANTS.get(case.plant)
    if case.plant and plant is None:
        problems.append(f"it plants {case.plant!r}, which is no plant of the driver's "
                        f"({', '.join(sorted(PLANTS))})")
    elif plant and f"drive.py planted: {plant.said}" not in expected_lines(case):
        problems.append(f"it expects no line \"drive.py planted: {plant.said}\", which the "
                        "driver notes as its plant acts")
    if case.change:
        problems.extend(change_problems(case))
    if case.cwd not in ("build", "source"):
        problems.append(f"its cwd is {case.cwd!r}, not build or source")
    return problems


def change_problems(case):
    """What in a row's change the driver could not make."""
    change, problems = case.change, []
    if not case.release:
        problems.append("its change changes a release, but it runs on none")
    problems.extend(operation_problems(change))
    unknown = set(change.remake) - set(table.REMAKES)
    if unknown:
        problems.append(f"its change remakes {', '.join(sorted(unknown))}, which the driver does "
                        f"not ({', '.join(table.REMAKES)})")
    return problems


def named_twice(names):
    return [f"{name}: it is named twice" for name in sorted(set(names)) if names.count(name) > 1]


def listing(rows, fixtures):
    """The rows as CMake registers them, or each problem of each row, naming it. fixtures: the
    ctest fixtures that the build's tests set up."""
    names = [case.name for case in rows]
    problems = named_twice(names)
    programs = runner_programs()
    for case in rows:
        problems.extend(f"{case.name}: {problem}"
                        for problem in problems_of(case, programs, fixtures))
    if problems:
        sys.exit("\n".join(f"drive.py: case {problem}" for problem in problems))
    listed = []
    for case in rows:
        labels = ["windows_program"]
        lock = ""
        fixtures = ["wine_server", *case.fixtures]
        if case.release:
            fixtures.append(RELEASES[case.release])
        if case.tier == table.CLIPBOARD:
            labels.append("clipboard")
            lock = clipboard_lock(clipboard_of(case.name, rows))
        if case.tier == table.POWERSHELL:
            labels.append("wine64")
            fixtures.append("wine64_prefix")
            if case.clipboard:
                labels.append("clipboard")
        # ctest's bound is a little past the case's own, which covers every attempt and step.
        listed.append({"name": case.name, "labels": labels, "lock": lock, "fixtures": fixtures,
                       "timeout": case_timeout(case) + TIMEOUT_MARGIN})
    return listed


def runner_programs():
    """The programs of tests/windows/runner_programs.txt, which the runners run against the exe:
    the first word of each of its lines."""
    path = SOURCE / "tests" / "windows" / "runner_programs.txt"
    return [line.split()[0] for line in path.read_text().splitlines()
            if line.strip() and not line.startswith("#")]


# ---------------------------------------------------------------------------------------------
# Prefixes and servers

def prefix_environment(prefix, prefixes="win32"):
    return {**os.environ, **wine_settings(prefixes), "WINEPREFIX": str(prefix)}


def make_prefix(prefix, prefixes="win32"):
    """A prefix set up once, by tools/wine_server.sh, which tools/run shares."""
    subprocess.run([str(SOURCE / "tools" / "wine_server.sh"), "prepare"], check=True,
                   env=prefix_environment(prefix, prefixes), stdin=subprocess.DEVNULL)


def quietly(command, environment, timeout=None):
    """A Wine server or service: off every output, which it would otherwise hold open for good;
    within timeout seconds, where one is given."""
    subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False, timeout=timeout)


def clipboard_prefixes(config):
    return [Path(path) for path in config["clipboard_prefixes"]]


def build_lock(function):
    """The build tree's lock, by tools/build_lock.sh, through which the scripts take it too:
    hold_build_lock_while (this process's parent: ctest, or the shell that ran this) or
    release_build_lock_held_while."""
    subprocess.run(["bash", "-c", f'. "$1" && {function} "$2"', "bash",
                    str(SOURCE / "tools" / "build_lock.sh"), str(os.getppid())],
                   check=True, stdin=subprocess.DEVNULL)


def servers(action, config):
    """The clipboards' servers, by tools/wine_server.sh, which bench/run shares; side by side."""
    first, *others = clipboard_prefixes(config)
    if action == "start":
        build_lock("hold_build_lock_while")
    status = subprocess.run([str(SOURCE / "tools" / "wine_server.sh"),
                             "restart" if action == "start" else "stop",
                             *map(str, others)], env=prefix_environment(first),
                            stdin=subprocess.DEVNULL, check=False).returncode
    if action == "stop":
        build_lock("release_build_lock_held_while")
    return status


def make_template(config):
    powershell = config["powershell"]
    for file in (powershell["pwsh"], powershell["hostfxr"]):
        if not Path(file).is_file():
            say(f"There is no {file}, where this build tree was configured to find Windows' "
                "PowerShell: tools/setup has moved it since. Configure again "
                "(cmake --preset windows-x86), or run tools/test.")
            return 1
    make_prefix(config["wine64_template"], "win64")
    return 0


def powershell_environment(config, prefix):
    powershell = config["powershell"]
    return {**prefix_environment(prefix, "win64"),
            "DOTNET_ROOT": windows_path(powershell["dotnet_root"]),
            # Wine 8's .NET crashes ("Internal CLR error") after a few failed command look-ups
            # with W^X on.
            "DOTNET_EnableWriteXorExecute": "0",
            # .NET compiles a method again, optimised, once startup's compiling has paused for a
            # moment; a case's PowerShell lives a few seconds, too short for that to pay, and
            # here it waits a minute.
            "DOTNET_TC_CallCountingDelayMs": "60000",
            "POWERSHELL_TELEMETRY_OPTOUT": "1", "DOTNET_CLI_TELEMETRY_OPTOUT": "1",
            # No colours, which would wrap its messages in escapes.
            "NO_COLOR": "1",
            # On Wine's PATH, as an installation puts it on a user's.
            "WINEPATH": windows_path(Path(powershell["pwsh"]).parent)}


def copy_template(template, prefix, run):
    """A case's own 64-bit prefix, made from the template in a moment: Wine's own binaries, the
    bulk of a prefix, hard links to the template's, every other file copied, as a program may
    write into a file it opens (win.ini), which a link would share."""
    shutil.rmtree(prefix, ignore_errors=True)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    run.step(["cp", "-al", str(template), str(prefix)])
    binaries = re.compile(r".*\.(dll|exe|nls|drv|sys|vxd|ocx|cpl|acm|tlb)$", re.IGNORECASE)
    for folder, _, files in os.walk(template):
        for name in files:
            if not binaries.match(name):
                source = Path(folder) / name
                target = prefix / source.relative_to(template)
                target.unlink()
                shutil.copy2(source, target, follow_symlinks=False)


# ---------------------------------------------------------------------------------------------
# Running a case

class Run:
    """A case's run: its folder, its environment, its release, and its commands' output, kept
    for the verdict, which prints it after what differs. Every command of every attempt ends by
    the case's one deadline."""

    def __init__(self, case, config, environment, work, deadline):
        self.case = case
        self.config = config
        self.environment = environment
        self.work = work
        self.deadline = deadline
        self.release = None
        self.output = []

    def note(self, line):
        self.output.append(line)

    def program(self, name):
        return self.config["programs"][name]

    def left(self):
        return max(self.deadline - time.monotonic(), 0)

    def step(self, command, **options):
        """A command of the driver's own (a copy, an install, Wine's start), within the deadline."""
        subprocess.run(command, check=True, timeout=self.left(), stdin=subprocess.DEVNULL,
                       **options)

    def run(self, command, cwd=None):
        """Runs a command with its output in a file, read as it grows: a Wine service that a
        command starts late inherits that file, not a pipe whose reader would wait until the
        server stops. Gives its status, or None where it did not end by the case's deadline."""
        log = self.work.parent / f"{self.work.name}.output"
        with open(log, "wb") as output:
            process = subprocess.Popen(command, cwd=cwd or self.config["build"],
                                       env=self.environment, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT,
                                       start_new_session=True)
        status = None
        with open(log, "rb") as reader:
            pending = b""
            while True:
                ended = process.poll() is not None
                pending += reader.read()
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    # Read as text whatever it holds.
                    text = line.decode("utf-8", "replace").rstrip("\r")
                    if text != WINE_VOLUME_NOTE:
                        self.note(text)
                if ended:
                    if pending:
                        self.note(pending.decode("utf-8", "replace").rstrip("\r"))
                    status = process.returncode
                    break
                if time.monotonic() > self.deadline:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
                    break
                time.sleep(0.1)
        log.unlink()
        return status

    def wine(self, arguments, cwd=None):
        program = arguments[0]
        if program in self.config["programs"]:
            arguments = [self.program(program), *arguments[1:]]
        return self.run(["wine", *arguments], cwd)

    def powershell(self, script, *arguments, summary=None):
        """A script under Windows' PowerShell, as a user's script runs, with a console of its
        own (run_in_console.exe), without which Windows' PowerShell started by Wine does
        nothing; said with its status. With summary, a job summary of its own, printed after
        the script's status, which the rows read in that order."""
        if summary is not None:
            summary.write_text("")
            self.environment["GITHUB_STEP_SUMMARY"] = windows_path(summary)
        printed = len(self.output)
        status = self.wine([self.program("run_in_console"),
                            windows_path(self.config["powershell"]["pwsh"]),
                            "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                            "-File", windows_path(script), *arguments])
        if status == 0 and len(self.output) == printed:
            self.note(NO_SCRIPT_RAN)
        self.note(f"{Path(script).name} ended with status {status}")
        if summary is not None:
            self.note("Job summary:")
            for line in summary.read_text(errors="replace").splitlines():
                self.note(line.rstrip("\r"))
        return status


def case_environment(case, config, prefix):
    if case.tier == table.POWERSHELL:
        environment = powershell_environment(config, prefix)
    else:
        environment = prefix_environment(prefix)
    for name, value in case.env.items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return environment


def case_timeout(case):
    return case.timeout or DEFAULT_TIMEOUT[case.tier]


def run_case(name):
    """Runs a case, again where Wine failed it, every attempt within the case's one deadline,
    and holds the last attempt to its row."""
    case = next((case for case in table.CASES if case.name == name), None)
    if case is None:
        sys.exit(f"drive.py: no case {name} in tests/wine/cases.py")
    build = build_tree()
    config = settings(build)
    if case.tier == table.POWERSHELL and not config["powershell"]:
        return cannot_run("Windows' PowerShell is needed (tools/setup installs it where the "
                          ".NET SDK is, unless QUILLORY_WINDOWS_POWERSHELL=no)")
    started = time.monotonic()
    deadline = started + case_timeout(case)
    # What the driver said as it went, ahead of the run that counts: each retry and why, and
    # each plant that acted on an attempt before it.
    said = []
    said_before = []
    longest = 0
    no_time = []
    for attempt in range(1, RETRIES + 1):
        attempt_started = time.monotonic()
        if attempt > 1 and deadline - attempt_started < longest:
            # Said after the output of the attempt that counts, the last that ran, with what
            # was said before that attempt.
            no_time = [f"drive.py: no time for attempt {attempt} of {RETRIES}: the longest "
                       f"attempt took {longest:.0f} s, and {deadline - attempt_started:.0f} s "
                       f"are left of the case's {case_timeout(case)} s"]
            said = said_before
            break
        said_before = list(said)
        work = build / "cases" / case.name
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        status, output = run_once(case, config, work, attempt, deadline)
        longest = max(longest, time.monotonic() - attempt_started)
        if status == 77:
            say(*output)
            return 77
        fault = wine_fault(status, output)
        if fault is None or attempt == RETRIES:
            break
        # A plant of the first attempt alone is said ahead of the attempts that follow it.
        if case.plant and PLANTS[case.plant].first_attempt_only:
            said.extend(line for line in output if line.startswith("drive.py planted: "))
        said.append(f"drive.py: {fault}, not the case's fault; running {case.name} again, "
                    f"attempt {attempt + 1} of {RETRIES}")
    return verdict(case, status, said + output + no_time, {"version": config["version"]})


def cannot_run(need):
    """A case that needs what this machine lacks: skipped here, failed in GitHub's jobs, as
    tests/without_a_tool.txt says; gives the status."""
    rule = dict(line.split(" ", 1) for line in
                (SOURCE / "tests" / "without_a_tool.txt").read_text().splitlines()
                if line and not line.startswith("#"))
    variable, value = rule["where"].split("=", 1)
    status, text = rule["failed" if os.environ.get(variable) == value else "skipped"].split(" ", 1)
    say(text.replace("{need}", need))
    return int(status)


# What the driver notes where Windows' PowerShell ended with status 0 and printed nothing at all:
# it ran no script, which Wine's now and then does (seen with a release-script refusal), since
# every script a row runs prints a line as it starts its work. A script that printed nothing
# would fail its row anyway.
NO_SCRIPT_RAN = ("drive.py: Windows' PowerShell ended with status 0 and printed nothing: it ran "
                 "no script")


def wine_fault(status, output):
    """What went wrong that was Wine's own doing, if anything: a line that says so, or the
    wine process itself ended by a signal (a Windows program that crashes ends with an
    exception code instead), seen after a whole run's output."""
    said = next((said for marker, said in wine_faults().items()
                 if any(marker in line for line in output)), None)
    if said is None and NO_SCRIPT_RAN in output:
        said = WINE_FAULT_SAID["kPowerShellRanNoScript"]
    if said is None and status is not None and status < 0:
        said = f"Wine itself ended on signal {-status}"
    return said


def prepare(run, acts):
    """What the row's fields ask before its command: its release, changed; the real Scoop; a
    run plant's change, where it acts on this attempt. Gives 77 where the real Scoop is not
    here."""
    case = run.case
    plant = PLANTS.get(case.plant)
    if case.release:
        run.release = lay_out_release(run, case.release)
        if case.change:
            run.note(make_change(case.change, run.release, {
                "version": run.config["version"],
                "signed": run.config["paths"].get("signed", "")}, run.work))
    if case.scoop:
        scoop = setting_path("QUILLORY_SCOOP")
        if not scoop or not (scoop / "bin" / "scoop.ps1").is_file():
            run.note("Skipped: the real Scoop is needed. Set QUILLORY_SCOOP to a folder of "
                     "Scoop's own code, as its release v0.5.3 has it (.ci/run gives "
                     "../shared/scoop/v0.5.3 where it is there).")
            return 77
        # Writable, as the clone that Scoop's installer makes is: Scoop removes what it copied.
        shutil.copytree(scoop, run.work / "scoop")
        run.step(["chmod", "-R", "u+w", str(run.work / "scoop")])
    if acts:
        if plant.run:
            plant.run(run)
        run.note(f"drive.py planted: {plant.said}")
    return None


def run_once(case, config, work, attempt, deadline):
    if case.tier == table.POWERSHELL:
        prefix = Path(config["wine64_prefixes"]) / case.name
    elif case.tier == table.CLIPBOARD:
        prefix = clipboard_prefixes(config)[clipboard_of(case.name)]
    else:
        prefix = Path(config["build_prefix"])
    run = Run(case, config, case_environment(case, config, prefix), work, deadline)
    plant = PLANTS.get(case.plant)
    acts = plant is not None and (attempt == 1 or not plant.first_attempt_only)
    try:
        if case.tier == table.POWERSHELL:
            copy_template(Path(config["wine64_template"]), prefix, run)
            # Kept from the first program to the last; Wine's services start here too, rather
            # than in the first program, which would leave them holding its output open.
            quietly(["wineserver", "-p"], run.environment, run.left())
            quietly(["wineboot"], run.environment, run.left())
        status = prepare(run, acts)
        if status is not None:
            return status, run.output
        action = ACTIONS.get(case.command[0])
        cwd = config["source"] if case.cwd == "source" else config["build"]
        arguments = [*case.command[1:], *(plant.arguments if acts else ())]
        if acts and plant.refuses_the_start:
            # run_in_console's own words for Wine's refusal.
            status = run.wine(["run_in_console", "--as-if-wine-refused-the-start",
                               run.program(case.command[0]), *arguments], cwd)
        elif acts and plant.crashes_wine:
            # As Wine 8 now and then ends, after the program's whole output (seen with the
            # end-to-end suite).
            status = -signal.SIGSEGV
        elif action:
            if acts and plant.script:
                arguments[0] = plant.script
            status = action(run, *arguments)
        else:
            status = run.wine([case.command[0], *arguments], cwd)
    except subprocess.TimeoutExpired:
        status = None
    finally:
        if case.tier == table.POWERSHELL:
            quietly(["wineserver", "-k"], run.environment)
            shutil.rmtree(prefix, ignore_errors=True)
    return status, run.output


def line_pattern(line, exact=None):
    """A case's line as a pattern: each placeholder what it stands for, each of exact (the build
    tree's own values, such as {version}) its value exactly, the rest as it is."""
    parts = re.split(r"\{(\w+)\}", line)
    pattern = ""
    for index, part in enumerate(parts):
        if index % 2 == 0:
            pattern += re.escape(part)
        elif part in (exact or {}):
            pattern += re.escape(exact[part])
        elif part in PLACEHOLDERS:
            pattern += f"(?:{PLACEHOLDERS[part]})"
        else:
            pattern += re.escape("{" + part + "}")
    return re.compile(pattern + r"\Z")


def expected_lines(case):
    return textwrap.dedent(case.expect).strip("\n").splitlines()


END_OF_OUTPUT = "<end of output>"
# A row's first line where its output must be exactly its lines: nothing before, between or after.
ONLY_THESE_LINES = "<only these lines>"


# A line in which a script or program of ours says that something failed: test_release.ps1's
# "... failed: ...", GoogleTest's line for a failed test (with its time, which its closing list
# of the failed tests repeats without).
OWN_FAILURE = re.compile(r"\bfailed: |^\[  FAILED  \] .* \([0-9]+ ms\)$")


def nearest_line(expected, lines):
    """The line most like an expected one: the one that holds most of its literal text (its
    placeholders left out) in order, if it holds at least half of it; its index, or None."""
    literal = re.sub(r"\{\w+\}", "", expected)
    best, best_share = None, 0.5
    for index, line in enumerate(lines):
        matcher = difflib.SequenceMatcher(None, literal, line, autojunk=False)
        share = sum(block.size for block in matcher.get_matching_blocks()) / max(len(literal), 1)
        if share > best_share:
            best, best_share = index, share
    return best


def verdict(case, status, output, exact=None, where="tests/wine/cases.py"):
    """The case passes when it ended with its status and its output holds its lines in order
    (to its end, where the row ends them with <end of output>; and nothing else at all, where
    it starts them with <only these lines>); else this says first what differs, a failure that
    the output itself names before all, then prints the whole output. exact: the build tree's
    values that placeholders such as {version} stand for."""
    expected = expected_lines(case)
    only = bool(expected) and expected[0] == ONLY_THESE_LINES
    if only:
        expected.pop(0)
    to_the_end = only or (bool(expected) and expected[-1] == END_OF_OUTPUT)
    if to_the_end and not only:
        expected.pop()
    while output and not output[-1].strip():
        output.pop()
    problems = []
    if status is None:
        problems.append(f"it did not end within {case.timeout or DEFAULT_TIMEOUT[case.tier]} s, "
                        "and was stopped")
    elif status != case.status:
        problems.append(f"it ended with status {status}, not {case.status}")
    found = []
    position = 0
    for line in expected:
        pattern = line_pattern(line, exact)
        # Where only these lines may be, each is the output's next line.
        window = position + 1 if only else len(output)
        index = next((index for index in range(position, min(window, len(output)))
                      if pattern.match(output[index])), None)
        if index is None:
            break
        found.append(index)
        position = index + 1
    if len(found) < len(expected):
        missing = expected[len(found)]
        if only:
            problems.append(f"its line {position + 1} is not expected line {len(found) + 1} of "
                            f"{len(expected)}, and only those lines may be there:")
            problems.append(f"  expected: {missing}")
            actual = output[position] if position < len(output) else "(none: the output ends)"
            problems.append(f"  its line: {actual}")
        else:
            after = f"after its line {found[-1] + 1}" if found else "anywhere"
            problems.append(f"its output lacks expected line {len(found) + 1} of "
                            f"{len(expected)} {after}:")
            problems.append(f"  expected: {missing}")
            nearest = nearest_line(missing, output[position:])
            if nearest is not None:
                problems.append(f"  nearest:  line {position + nearest + 1}: "
                                f"{output[position + nearest]}")
    elif to_the_end and position < len(output):
        last = f"after its last expected line, {found[-1] + 1}" if found else "where none was expected"
        problems.append(f"its output goes on {last}:")
        problems.extend(f"  line {index + 1}: {output[index]}"
                        for index in range(position, min(position + 5, len(output))))
    if problems:
        # What the output itself says failed, where no expected line holds it: most often the
        # cause of the rest.
        patterns = [line_pattern(line, exact) for line in expected]
        said = [index for index, line in enumerate(output)
                if OWN_FAILURE.search(line) and not any(
                    pattern.match(form) for pattern in patterns
                    for form in (line, re.sub(r" \([0-9]+ ms\)$", "", line)))]
        headline = [f"its output says at line {index + 1}: {output[index]}" for index in said[:3]]
        if len(said) > 3:
            headline.append(f"  and {len(said) - 3} more such line(s) below")
        first, *rest = headline + problems
        say(f"FAILED: {case.name}: {first}", *rest,
            f"Its expected lines ({where}), each with the output line it matched:")
        for number, line in enumerate(expected):
            say(f"  {f'line {found[number] + 1}' if number < len(found) else 'missing':>9}: {line}")
        say(f"Its output ({len(output)} lines):")
    say(*output)
    if problems:
        say(f"FAILED: {case.name}")
        return 1
    say(f"Passed: {case.name}")
    return 0


# ---------------------------------------------------------------------------------------------
# What a row's fields give its run: a release to run on, the real Scoop, the planted change

def lay_out_release(run, built):
    """A copy of the release the build's tests gathered as tools/pack_release gathers one
    (cmake/gather_release.cmake): the unsigned or the signed one, for the case to plant in."""
    release = run.work / "release"
    shutil.copytree(run.config["paths"][f"{built}_release"], release)
    return release


def write_checksum(file, checksum_file=None):
    """A checksum file as sha256sum writes it; gives the SHA-256."""
    digest = hashlib.sha256(file.read_bytes()).hexdigest()
    (checksum_file or Path(f"{file}.sha256")).write_text(f"{digest}  {file.name}\n")
    return digest


def replace_in(file, pattern, text):
    """A regular expression's every match, ^ and $ at each line, in the file's text, or in its
    bytes where the pattern is bytes."""
    if isinstance(pattern, bytes):
        file.write_bytes(re.sub(pattern, text, file.read_bytes(), flags=re.MULTILINE))
    else:
        file.write_bytes(re.sub(pattern, text, file.read_bytes().decode("utf-8"),
                                flags=re.MULTILINE).encode("utf-8"))


def add_file(file, text, copy_of, folder):
    file.parent.mkdir(parents=True, exist_ok=True)
    if folder:
        file.mkdir()
    elif copy_of:
        shutil.copyfile(copy_of, file)
    else:
        file.write_bytes(text if isinstance(text, bytes) else text.encode("utf-8"))


def append_to(file, text):
    with open(file, "ab") as opened:
        opened.write(text if isinstance(text, bytes) else text.encode("utf-8"))


def move_file(file, to):
    to.parent.mkdir(parents=True, exist_ok=True)
    file.rename(to)


def flip_byte(file, offset):
    data = bytearray(file.read_bytes())
    data[offset] ^= 0xFF
    file.write_bytes(bytes(data))


# What each operation of a row's change does to a file (cases.py's Change says which they are).
OPERATIONS = {"replace": replace_in, "add": add_file, "append": append_to,
              "delete": lambda file: file.unlink(), "move": move_file, "flip-byte": flip_byte}


def fill(text, values):
    """Each {<name>} of the values in a text, by its value; any other brace as it is."""
    return re.sub(r"\{(\w+)\}", lambda found: str(values.get(found.group(1), found.group(0))),
                  text)


def make_change(change, folder, values, scratch):
    """A row's change, in its folder (a copy of its release, or a check's {planted}), from its
    words in the row: each operation on the files its path names, {<name>} in its paths and
    texts filled from values; the zip packed again, where it changed a member, with the members
    it left (each file by its path, each empty folder as a folder), and what the row asks
    remade to match. Refused where it changed nothing, or where a replace matched nothing.
    Gives the line the driver notes."""
    zip_file = folder / fill(table.ZIP, values)
    members = scratch / "members"

    def files(path):
        path = fill(path, values)
        if path.startswith(f"{zip_file.name}/"):
            if not members.exists():
                members.mkdir()
                subprocess.run(["cmake", "-E", "tar", "xf", str(zip_file)], cwd=members, check=True)
            return [members / path[len(zip_file.name) + 1:]]
        return sorted(folder.glob(path)) or [folder / path]

    before = files_of(folder)
    for operation, path, *arguments in change.operations:
        if operation == "add":
            text, copy_of = arguments
            arguments = (fill(text, values) if isinstance(text, str) else text,
                         fill(copy_of, values), path.endswith("/"))
        elif operation == "append" and isinstance(arguments[0], str):
            arguments = (fill(arguments[0], values),)
        elif operation == "move":
            arguments = files(arguments[0])
        named = files(path)
        was = [file.read_bytes() if file.is_file() else None for file in named]
        for file in named:
            OPERATIONS[operation](file, *arguments)
        if operation == "replace" and was == [file.read_bytes() for file in named]:
            raise SystemExit(f'drive.py: the change "{change.said}" changed nothing in {folder}: '
                             f"its replace of {arguments[0]!r} in {path} changed no byte")
    if members.exists():
        if "build info" in change.remake:
            digest = hashlib.sha256((members / "quillory.exe").read_bytes()).hexdigest()
            replace_in(members / "BUILD-INFO.txt", r"^(quillory\.exe SHA-256: )[0-9a-f]*(\r)$",
                       r"\g<1>" + digest + r"\2")
        zip_file.unlink()
        packed = sorted(str(path.relative_to(members)) for path in members.rglob("*")
                        if path.is_file() or not any(path.iterdir()))
        subprocess.run(["cmake", "-E", "tar", "cf", str(zip_file), "--format=zip", *packed],
                       cwd=members, check=True)
    if "checksums" in change.remake:
        write_checksum(zip_file)
        if (members / "quillory.exe").is_file():
            write_checksum(members / "quillory.exe", folder / "quillory.exe.sha256")
    if files_of(folder) == before:
        raise SystemExit(f'drive.py: the change "{change.said}" changed nothing in {folder}')
    return f"drive.py planted: {change.said}"


def late_services(run):
    quietly(["wineserver", "-k"], run.environment)
    quietly(["wineserver", "-p"], run.environment)


class Plant:
    """A change to a row's run that needs code, said in the words a maintainer reads: it changes
    what the driver does, and the driver notes the line "drive.py planted: <said>" when it acts,
    which the row expects. (A change to a row's release is data, its change field.)"""

    def __init__(self, said, run=None, arguments=(), first_attempt_only=False,
                 refuses_the_start=False, crashes_wine=False, script=""):
        self.said = said
        self.run = run              # (run) -> None, just before the command
        self.arguments = arguments  # added to the command
        self.first_attempt_only = first_attempt_only
        # The command run by run_in_console as after Wine refused its start, in its own words.
        self.refuses_the_start = refuses_the_start
        # Wine's own end on a signal, after the program's whole output, instead of a run.
        self.crashes_wine = crashes_wine
        # A script of the source tree that a PowerShell row's script is run as instead.
        self.script = script


PLANTS = {
    "wine-refuses-the-first-start": Plant(
        "the first attempt run by run_in_console as after Wine refused its start",
        first_attempt_only=True, refuses_the_start=True),
    "slow-refused-first-start": Plant(
        "the first attempt waits until 40% of the case's time is left, then is run by "
        "run_in_console as after Wine refused its start", first_attempt_only=True,
        refuses_the_start=True, run=lambda run: time.sleep(max(
            run.left() - 0.4 * case_timeout(run.case), 0))),
    "powershell-prints-nothing-the-first-time": Plant(
        "the first attempt's script one that prints nothing", first_attempt_only=True,
        script="tests/wine/planted/prints_nothing.ps1"),
    "powershell-loses-its-drives-the-first-time": Plant(
        "the first attempt's script one that prints what Wine's PowerShell prints without its "
        "drives", first_attempt_only=True, script="tests/wine/planted/prints_lost_drives.ps1"),
    "powershell-takes-its-program-for-its-script-the-first-time": Plant(
        "the first attempt's script one that prints what Wine's PowerShell prints where it took "
        "its own program for its script", first_attempt_only=True,
        script="tests/wine/planted/prints_program_as_script.ps1"),
    "powershell-runs-no-script-the-first-time": Plant(
        "the first attempt's PowerShell cells taken as not run", first_attempt_only=True,
        arguments=("--as-if-powershell-ran-no-script",)),
    "wine-crashes-the-first-run": Plant(
        "the first attempt's wine process ended on signal 11", first_attempt_only=True, crashes_wine=True),
    "late-services": Plant("Wine's services started late, with Windows' PowerShell, inheriting "
                           "its output", run=late_services),
    "update-never-returns": Plant("winget's update never returns, and the step's bound is 5 s",
                                  arguments=("-Update", "NeverReturns", "-UpdateTimeoutSeconds", "5")),
}


def files_of(folder):
    return {path.relative_to(folder): path.read_bytes()
            for path in sorted(folder.rglob("*")) if path.is_file()}


def powershell_script(run, script, *arguments):
    """One of the tests' own PowerShell scripts, its arguments' {release}, {work} and {scoop}
    the case's own folders, with a job summary of its own where the row reads one."""
    folders = {"{release}": run.release, "{work}": run.work, "{scoop}": run.work / "scoop"}
    arguments = [functools.reduce(lambda text, name: text.replace(name, windows_path(folders[name]))
                                  if name in text else text, folders, argument)
                 for argument in arguments]
    if run.case.windows_powershell:
        arguments += ["-WindowsPowerShell", WINDOWS_POWERSHELL[run.case.windows_powershell]]
    status = run.powershell(SOURCE / script, *arguments,
                            summary=run.work / "summary.md" if run.case.summary else None)
    return status


# What a row's windows_powershell field gives its script, run_release_script.ps1.
WINDOWS_POWERSHELL = {"stand-in": "StandIn", "wine": "Wine"}
ACTIONS = {"powershell": powershell_script}


# ---------------------------------------------------------------------------------------------
# Right by construction

WINE_PROGRAMS = ("wine", "wine64", "wineserver", "wineboot")


def check_registered(tree):
    """No test of the tree starts Wine or a Windows program but through this driver: a test
    whose program is one of Wine's or an .exe, or a shell whose script runs one of Wine's, is
    named."""
    # Listed from a scratch folder whose one entry is the tree: ctest writes a run's Testing/
    # folder where it starts, and the tree's own LastTest.log is the run under way's, which
    # tools/test's summary reads.
    with tempfile.TemporaryDirectory() as scratch:
        (Path(scratch) / "CTestTestfile.cmake").write_text(f'subdirs("{Path(tree).resolve()}")\n')
        listing = subprocess.run(["ctest", "--test-dir", scratch, "--show-only=json-v1"],
                                 check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    wine_in_script = re.compile(r"(^|[;&|(]|\s)(" + "|".join(WINE_PROGRAMS) + r")(\s|$)")
    found = []
    for test in tests:
        command = test.get("command", [])
        program = Path(command[0]).name if command else ""
        shell_script = program in ("sh", "bash") and len(command) > 2 and command[1] == "-c"
        if (program in WINE_PROGRAMS or program.lower().endswith(".exe")
                or (shell_script and wine_in_script.search(command[2]))):
            found.append(test["name"])
    for name in found:
        say(f"{name} starts Wine or a Windows program without tests/wine/drive.py: make it a row "
            "of tests/wine/cases.py")
    say(f"{len(tests)} test(s), {len(found)} starting Wine without the driver")
    return 1 if found else 0


# ---------------------------------------------------------------------------------------------
# The checks of tests/checks.py, which are not Windows programs

def braces(text):
    return set(re.findall(r"\{(\w+)\}", text))


def check_words(row):
    """Every text of a row in which the driver fills settings and folders, but its expected
    lines: its command, environment, folder and change."""
    words = [*row.command, row.cwd, *(value for value in row.env.values() if value)]
    for operation in row.change.operations if row.change else ():
        words.extend(part for part in operation[1:] if isinstance(part, str))
    return words


def check_problems(row, fixtures):
    """What in a check's row the driver does not know or could not run, as for a case's;
    fixtures None where its group is registered elsewhere, which sets up its own."""
    problems = field_problems(row, check_table.Check, check_table.FIELDS)
    if problems:
        return problems
    if row.group not in check_table.GROUPS:
        problems.append(f"its group is {row.group!r}, not one of {', '.join(check_table.GROUPS)}")
    if not row.command or not all(isinstance(word, str) for word in row.command):
        problems.append("its command is no program with its arguments, each a string")
        return problems
    program = Path(row.command[0]).name
    if program in WINE_PROGRAMS or program.lower().endswith(".exe"):
        problems.append(f"it runs {row.command[0]}: a Windows program is a row of "
                        "tests/wine/cases.py, which the driver runs under Wine")
    known = set(check_table.SETTINGS) | set(check_table.FOLDERS)
    unknown = set().union(*map(braces, check_words(row))) - known
    if unknown:
        problems.append(f"it names {', '.join(sorted(unknown))}, which is no setting or folder "
                        f"the driver fills ({', '.join(sorted(known))})")
    unknown = braces(row.expect) - known - set(PLACEHOLDERS)
    if unknown:
        problems.append(f"its expected lines name {', '.join(sorted(unknown))}, which is no "
                        "setting, folder or placeholder")
    lines = expected_lines(row)
    if ONLY_THESE_LINES in lines[1:] or (lines and lines[0] == ONLY_THESE_LINES
                                         and END_OF_OUTPUT in lines):
        problems.append(f"its expected lines hold {ONLY_THESE_LINES} but as their first line, "
                        f"or with {END_OF_OUTPUT}")
    if fixtures is not None:
        problems.extend(fixture_problems(row.fixtures, fixtures))
    if row.change:
        problems.extend(operation_problems(row.change))
        if row.change.remake:
            problems.append("its change remakes what only a release has")
        if f"drive.py planted: {row.change.said}" not in lines:
            problems.append(f"it expects no line \"drive.py planted: {row.change.said}\", which "
                            "the driver notes as its change is made")
    return problems


def check_listing(group, fixtures, rows):
    """A group's checks as CMake registers them, or each problem of each row of the table,
    naming it. fixtures: those that the build's tests set up, to which the rows' own add."""
    names = [row.name for row in rows]
    problems = named_twice(names)
    fixtures = {*fixtures, *(row.sets_up for row in rows if row.group == group)} - {""}
    for row in rows:
        problems.extend(f"{row.name}: {problem}" for problem in check_problems(
            row, fixtures if row.group == group else None))
    if problems:
        sys.exit("\n".join(f"drive.py: check {problem}" for problem in problems))
    # The fixtures as a CMake list, which CMake takes as it is.
    return [{"name": row.name, "fixtures": ";".join(row.fixtures), "sets_up": row.sets_up,
             "lock": row.lock} for row in rows if row.group == group]


def run_check(name):
    """Runs a check in the build tree it is run in, and holds it to its row."""
    row = next((row for row in check_table.CHECKS if row.name == name), None)
    if row is None:
        sys.exit(f"drive.py: no check {name} in tests/checks.py")
    path = Path.cwd() / "checks.json"
    if not path.is_file():
        sys.exit(f"drive.py: no {path}: run it from a build tree, which CMake configured")
    config = json.loads(path.read_text())
    work = Path.cwd() / "checks" / name
    planted = work / "planted"
    values = {**config["settings"], "planted": str(planted), "work": str(work / "work"),
              "planted_from_project": os.path.relpath(planted, config["settings"]["source"])}
    used = set().union(*map(braces, check_words(row)))
    for tool in sorted(used & set(check_table.MISSING)):
        if not values[tool]:
            say(check_table.MISSING[tool])
            return 1
    for tool in sorted(used & set(check_table.NEEDED)):
        if not values[tool]:
            return cannot_run(check_table.NEEDED[tool])
    shutil.rmtree(work, ignore_errors=True)
    planted.mkdir(parents=True)
    (work / "work").mkdir()
    output = []
    if row.change:
        output.append(make_change(row.change, planted, values, work))
    environment = dict(os.environ)
    if row.github_job:
        environment.update(config["github_job"])
    for variable, value in row.env.items():
        if value is None:
            environment.pop(variable, None)
        else:
            environment[variable] = fill(value, values)
    ended = subprocess.run([fill(word, values) for word in row.command], cwd=fill(row.cwd, values),
                           env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, check=False)
    output.extend(ended.stdout.decode("utf-8", "replace").splitlines())
    if ended.returncode == 77 and row.status != 77:
        say(*output)
        return 77
    return verdict(row, ended.returncode, output, values, where="tests/checks.py")


def planted_table(path, name):
    """A table of planted rows, as tests/wine/planted/bad_rows.py's: its list of that name."""
    planted_file = importlib.util.spec_from_file_location("planted_rows", path)
    planted = importlib.util.module_from_spec(planted_file)
    planted_file.loader.exec_module(planted)
    return getattr(planted, name)


def listed(rest, option, name, rows):
    """A listing's fixtures (<a,b,...>) and rows: the table's, or a planted table's after the
    option; no rows where the arguments are not those."""
    fixtures = [fixture for fixture in rest[0].split(",") if fixture] if rest else []
    if len(rest) == 1:
        return rows, fixtures
    if len(rest) == 3 and rest[1] == option:
        return planted_table(rest[2], name), fixtures
    return None, fixtures


def main(arguments):
    if not arguments:
        say(__doc__)
        return 2
    command, rest = arguments[0], arguments[1:]
    if command == "list" and rest[:1] == ["--fixtures"] and rest[2:3] in ([], ["--cases"]):
        rows, fixtures = listed(rest[1:], "--cases", "CASES", table.CASES)
        if rows is not None:
            print(json.dumps(listing(rows, fixtures)))
            return 0
    if command == "checks" and rest[:1] == ["--group"] and rest[2:3] == ["--fixtures"]:
        rows, fixtures = listed(rest[3:], "--checks", "CHECKS", check_table.CHECKS)
        if rows is not None:
            print(json.dumps(check_listing(rest[1], fixtures, rows)))
            return 0
    if command == "check" and len(rest) == 1:
        return run_check(rest[0])
    if command == "run" and len(rest) == 1:
        return run_case(rest[0])
    if command == "servers" and rest in (["start"], ["stop"]):
        return servers(rest[0], settings(build_tree()))
    if command == "prefix" and len(rest) == 1:
        make_prefix(rest[0])
        return 0
    if command == "template" and not rest:
        return make_template(settings(build_tree()))
    if command == "check-registered" and len(rest) <= 1:
        return check_registered(Path(rest[0]) if rest else build_tree())
    say(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
