#!/usr/bin/env python3
"""The Windows build's tests under Wine: the one program that starts Wine for them.

It owns the Wine side: the 32-bit prefixes (the build tree's, and the clipboards' that the
clipboard cases take turns on), their servers and the build tree's lock, the 64-bit template
and each Windows' PowerShell case's prefix made from it, the run of Windows' PowerShell in a
console of its own, the release folders the release's scripts run on and the change a case
plants in one, and every retry of a start that Wine refused. The cases are rows of
tests/wine/cases.py: each a name, a tier, a command, a planted change, the status and the lines
it must end with. CMake registers one ctest test for each row of `list`.

  drive.py list                          the cases, as JSON, for CMake
  drive.py run <case>                    runs a case and holds it to its row (status 77: skipped)
  drive.py servers start|stop            the 32-bit clipboards' servers, for a whole ctest run
  drive.py prefix <folder>               makes a 32-bit prefix (the build does, beside compiling)
  drive.py template                      makes the 64-bit prefixes' template
  drive.py check-registered [<tree>]     no test of the tree starts Wine or an .exe but through this

The build tree's settings (its programs, Windows' PowerShell, the releases the cases run on)
are in <build tree>/windows-cases.json, which CMake writes; the build tree is the working
folder, or QUILLORY_WINDOWS_BUILD.
"""
import difflib
import fcntl
import json
import os
import re
import shlex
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
    "count": r"[1-9][0-9]*",            # a count of one or more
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


def build_tree():
    return Path(os.environ.get("QUILLORY_WINDOWS_BUILD") or os.getcwd()).resolve()


def settings(build):
    path = build / "windows-cases.json"
    if not path.is_file():
        sys.exit(f"drive.py: no {path}: run it from the Windows build tree, which CMake configured")
    return json.loads(path.read_text())


def wine_settings(name):
    """A settings line of tools/wine_env.sh, its words as the shell reads them."""
    for line in (SOURCE / "tools" / "wine_env.sh").read_text().splitlines():
        if line.startswith(f"{name}=("):
            return dict(word.split("=", 1) for word in shlex.split(line[len(name) + 2:-1]))
    sys.exit(f"drive.py: tools/wine_env.sh has no {name} line")


def windows_path(path):
    """The Windows path that Wine maps a Linux path to (Z: is the root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# The cases as CMake registers them

def clipboard_of(case_name):
    """The clipboard a clipboard case takes its turn on, 0 to CLIPBOARDS - 1: dealt in turn, in
    the table's order."""
    clipboard_cases = [case.name for case in table.CASES if case.tier == table.CLIPBOARD]
    return clipboard_cases.index(case_name) % CLIPBOARDS


def clipboard_lock(number):
    return "clipboard" if number == 0 else f"clipboard-{number + 1}"


def listing():
    names = [case.name for case in table.CASES]
    doubled = sorted({name for name in names if names.count(name) > 1})
    if doubled:
        sys.exit(f"drive.py: tests/wine/cases.py names these cases twice: {', '.join(doubled)}")
    programs = runner_programs()
    rows = []
    for case in table.CASES:
        if case.tier not in DEFAULT_TIMEOUT:
            sys.exit(f"drive.py: case {case.name} has no tier {case.tier!r}")
        if case.command[0] not in programs and case.command[0] not in ACTIONS:
            sys.exit(f"drive.py: case {case.name} runs {case.command[0]}, which is neither a "
                     "program of tests/windows/runner_programs.txt, which the runners run too, "
                     f"nor an action of the driver ({', '.join(sorted(ACTIONS))})")
        labels = ["windows_program"]
        lock = ""
        fixtures = ["wine_server", *case.fixtures]
        if case.tier == table.CLIPBOARD:
            labels.append("clipboard")
            lock = clipboard_lock(clipboard_of(case.name))
        if case.tier == table.POWERSHELL:
            labels.append("wine64")
            fixtures.append("wine64_prefix")
            if case.clipboard:
                labels.append("clipboard")
        timeout = case.timeout or DEFAULT_TIMEOUT[case.tier]
        rows.append({"name": case.name, "labels": labels, "lock": lock, "fixtures": fixtures,
                     "timeout": timeout + TIMEOUT_MARGIN})
    return rows


def runner_programs():
    """The programs of ours that the runners run against the exe: the first word of each line."""
    lines = (SOURCE / "tests" / "windows" / "runner_programs.txt").read_text().splitlines()
    return [line.split()[0] for line in lines if line.strip() and not line.startswith("#")]


# ---------------------------------------------------------------------------------------------
# Prefixes and servers

def prefix_environment(prefix, settings_line="wine_settings"):
    return {**os.environ, **wine_settings(settings_line), "WINEPREFIX": str(prefix)}


def make_prefix(prefix, settings_line="wine_settings"):
    """A prefix set up once, by tools/wine_server.sh, which tools/run shares."""
    subprocess.run([str(SOURCE / "tools" / "wine_server.sh"), "prepare"], check=True,
                   env=prefix_environment(prefix, settings_line), stdin=subprocess.DEVNULL)


def quietly(command, environment):
    """A Wine server or service: off every output, which it would otherwise hold open for good."""
    subprocess.run(command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def clipboard_prefixes(config):
    return [Path(path) for path in config["clipboard_prefixes"]]


def build_lock():
    return SOURCE / "build" / ".lock"


def hold_build_lock_for_ctest():
    """For a ctest run that no script of ours started (tools/test's holds the lock already), from
    its first Windows test to its last: a process that keeps the lock while ctest, which runs
    this, still runs, keeping none of its output open."""
    if os.environ.get("QUILLORY_BUILD_LOCK_HELD"):
        return
    lock = build_lock()
    lock.parent.mkdir(parents=True, exist_ok=True)
    descriptor = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        say(f"Another run is using this build tree: waiting for it to end (lock: {lock})")
        fcntl.flock(descriptor, fcntl.LOCK_EX)
    keeper = subprocess.Popen(
        [sys.executable, "-c", "import os, sys, time\n"
         "while os.path.exists(f'/proc/{sys.argv[1]}'): time.sleep(1)", str(os.getppid())],
        pass_fds=(descriptor,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(descriptor)
    Path(f"{lock}.ctest").write_text(str(keeper.pid))


def release_build_lock_for_ctest():
    keeper = Path(f"{build_lock()}.ctest")
    if keeper.is_file():
        try:
            os.kill(int(keeper.read_text()), signal.SIGTERM)
        except (ProcessLookupError, ValueError):
            pass
        keeper.unlink()


def servers(action, config):
    """The clipboards' servers, by tools/wine_server.sh, which bench/run shares; side by side."""
    first, *others = clipboard_prefixes(config)
    if action == "start":
        hold_build_lock_for_ctest()
    status = subprocess.run([str(SOURCE / "tools" / "wine_server.sh"),
                             "restart" if action == "start" else "stop",
                             *map(str, others)], env=prefix_environment(first),
                            stdin=subprocess.DEVNULL, check=False).returncode
    if action == "stop":
        release_build_lock_for_ctest()
    return status


def make_template(config):
    powershell = config["powershell"]
    for file in (powershell["pwsh"], powershell["hostfxr"]):
        if not Path(file).is_file():
            say(f"There is no {file}, where this build tree was configured to find Windows' "
                "PowerShell: tools/setup has moved it since. Configure again "
                "(cmake --preset windows-x86), or run tools/test.")
            return 1
    make_prefix(config["wine64_template"], "wine64_settings")
    return 0


def powershell_environment(config, prefix):
    powershell = config["powershell"]
    return {**prefix_environment(prefix, "wine64_settings"),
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


def copy_template(template, prefix):
    """A case's own 64-bit prefix, made from the template in a moment: Wine's own binaries, the
    bulk of a prefix, hard links to the template's, every other file copied, as a program may
    write into a file it opens (win.ini), which a link would share."""
    shutil.rmtree(prefix, ignore_errors=True)
    prefix.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["cp", "-al", str(template), str(prefix)], check=True)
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
    """A case's run: its folder, its environment, and its commands' output, kept for the
    verdict, which prints it after what differs."""

    def __init__(self, case, config, environment, work):
        self.case = case
        self.config = config
        self.environment = environment
        self.work = work
        self.output = []
        self.deadline = time.monotonic() + (case.timeout or DEFAULT_TIMEOUT[case.tier])

    def note(self, line):
        self.output.append(line)

    def program(self, name):
        return self.config["programs"][name]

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

    def powershell(self, script, *arguments, summary=None, name=None):
        """A script under Windows' PowerShell, as a user's script runs, with a console of its
        own (run_in_console.exe), without which Windows' PowerShell started by Wine does
        nothing. With summary, a job summary of its own, printed after the script's status,
        which the rows read in that order."""
        if summary is not None:
            summary.write_text("")
            self.environment["GITHUB_STEP_SUMMARY"] = windows_path(summary)
        status = self.wine([self.program("run_in_console"),
                            windows_path(self.config["powershell"]["pwsh"]),
                            "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                            "-File", windows_path(script), *arguments])
        if summary is not None:
            self.note(f"{name or Path(script).name} ended with status {status}")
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


def run_case(name):
    case = next((case for case in table.CASES if case.name == name), None)
    if case is None:
        sys.exit(f"drive.py: no case {name} in tests/wine/cases.py")
    build = build_tree()
    config = settings(build)
    if case.tier == table.POWERSHELL and not config["powershell"]:
        return cannot_run(case, "Windows' PowerShell is needed (tools/setup installs it where the "
                          ".NET SDK is, unless QUILLORY_WINDOWS_POWERSHELL=no)")
    retries = []
    for attempt in range(1, RETRIES + 1):
        work = build / "cases" / case.name
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        status, output = run_once(case, config, work, attempt)
        if status == 77:
            say(*output)
            return 77
        fault = wine_fault(status, output)
        if fault is None or attempt == RETRIES:
            break
        # Said in the case's output, ahead of the run that counts.
        retries.append(f"drive.py: {fault}, not the case's fault; running {case.name} again, "
                       f"attempt {attempt + 1} of {RETRIES}")
    return verdict(case, status, retries + output, {"version": config["version"]})


def cannot_run(case, need):
    """A case that needs what this machine lacks: skipped here (77), but failed in GitHub's jobs,
    where a run without its Windows' PowerShell cases would pass as if whole."""
    if os.environ.get("GITHUB_ACTIONS") == "true":
        say(f"FAILED: {case.name}: {need}, and GitHub's jobs (GITHUB_ACTIONS=true) run every "
            "Windows' PowerShell case.")
        return 1
    say(f"Skipped: {need}.")
    return 77


def wine_fault(status, output):
    """What went wrong that was Wine's own doing, if anything: a line that says so, or the
    wine process itself ended by a signal (a Windows program that crashes ends with an
    exception code instead), seen after a whole run's output."""
    said = next((said for marker, said in wine_faults().items()
                 if any(marker in line for line in output)), None)
    if said is None and status is not None and status < 0:
        said = f"Wine itself ended on signal {-status}"
    return said


def run_once(case, config, work, attempt):
    if case.tier == table.POWERSHELL:
        prefix = Path(config["wine64_prefixes"]) / case.name
        copy_template(Path(config["wine64_template"]), prefix)
    elif case.tier == table.CLIPBOARD:
        prefix = clipboard_prefixes(config)[clipboard_of(case.name)]
    else:
        prefix = Path(config["build_prefix"])
    run = Run(case, config, case_environment(case, config, prefix), work)
    try:
        if case.tier == table.POWERSHELL:
            # Kept from the first program to the last; Wine's services start here too, rather
            # than in the first program, which would leave them holding its output open.
            quietly(["wineserver", "-p"], run.environment)
            quietly(["wineboot"], run.environment)
        action = ACTIONS.get(case.command[0])
        cwd = config["source"] if case.cwd == "source" else config["build"]
        if case.plant == "wine-refuses-the-first-start" and attempt == 1:
            # run_in_console's own words for Wine's refusal, for the case that shows the retry.
            status = run.wine(["run_in_console", "--as-if-wine-refused-the-start",
                               run.program(case.command[0]), *case.command[1:]], cwd)
        elif case.plant == "powershell-runs-no-script-the-first-time" and attempt == 1:
            # quoting_table_tests' own words for a script that Wine's PowerShell did not run.
            status = run.wine([*case.command, "--as-if-powershell-ran-no-script"], cwd)
        elif case.plant == "wine-crashes-the-first-run" and attempt == 1:
            # As Wine 8 now and then ends, after the program's whole output (seen with the
            # end-to-end suite), for the case that shows the retry.
            status = -signal.SIGSEGV
        elif action:
            status = action(run, *case.command[1:])
        else:
            status = run.wine(list(case.command), cwd)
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


def verdict(case, status, output, exact=None):
    """The case passes when it ended with its status and its output holds its lines in order
    (to its end, where the row ends them with <end of output>); else this says first what
    differs, a failure that the output itself names before all, then prints the whole output.
    exact: the build tree's values that placeholders such as {version} stand for."""
    expected = expected_lines(case)
    to_the_end = bool(expected) and expected[-1] == END_OF_OUTPUT
    if to_the_end:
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
        index = next((index for index in range(position, len(output))
                      if pattern.match(output[index])), None)
        if index is None:
            break
        found.append(index)
        position = index + 1
    if len(found) < len(expected):
        missing = expected[len(found)]
        after = f"after its line {found[-1] + 1}" if found else "anywhere"
        problems.append(f"its output lacks expected line {len(found) + 1} of {len(expected)} "
                        f"{after}:")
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
            "Its expected lines (tests/wine/cases.py), each with the output line it matched:")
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
# The driver's actions: what a row's command names when it is not a program of ours

def lay_out_release(run, folder, built="unsigned", manifests=True, checksum_of_exe=False):
    """A release folder as tools/release gathers it from the build's unsigned or signed
    release: the zip and its checksum, the manifests, and windows-tests/ as the build installs
    it."""
    paths = run.config["paths"]
    built = Path(paths[f"{built}_release"])
    folder.mkdir(parents=True)
    for file in [*built.glob("Quillory-*-win32.zip"), *built.glob("Quillory-*-win32.zip.sha256")]:
        shutil.copy(file, folder)
    if checksum_of_exe:
        shutil.copy(built / "quillory.exe.sha256", folder)
    if manifests:
        shutil.copy(Path(paths["manifests"]) / "quillory.json", folder)
        shutil.copytree(Path(paths["manifests"]) / "winget", folder / "winget")
    install_windows_tests(run, folder / "windows-tests")
    return folder


def install_windows_tests(run, folder):
    """The windows-tests folder as a release carries it."""
    subprocess.run(["cmake", "--install", run.config["build"], "--component", "windows_tests",
                    "--prefix", str(folder)], check=True, stdout=subprocess.DEVNULL)


def powershell_run_file(run, lines):
    script = run.work / "run.ps1"
    script.write_text("$ErrorActionPreference = 'Stop'\r\n" + "\r\n".join(lines) + "\r\n")
    return script


def repack(zip_file, change, work):
    """Unpacks the zip, lets the change alter the files, packs them again and makes its
    checksum anew, so that only what the change did can tell."""
    files = work / "repack"
    files.mkdir()
    subprocess.run(["cmake", "-E", "tar", "xf", str(zip_file)], cwd=files, check=True)
    change(files)
    zip_file.unlink()
    subprocess.run(["cmake", "-E", "tar", "cf", str(zip_file), "--format=zip", "BUILD-INFO.txt",
                    "LICENSE", "README.md", "quillory.exe"], cwd=files, check=True)
    write_checksum(zip_file)


def write_checksum(file, checksum_file=None, digest=None):
    if digest is None:
        digest = subprocess.run(["sha256sum", str(file)], check=True, capture_output=True,
                                text=True).stdout.split()[0]
    (checksum_file or Path(f"{file}.sha256")).write_text(f"{digest}  {file.name}\n")
    return digest


def replace_bytes(file, old, new):
    data = file.read_bytes()
    if old not in data:
        raise SystemExit(f"drive.py: nothing in {file} to plant the change in ({old!r})")
    file.write_bytes(data.replace(old, new, 1))


def replace_in(file, pattern, replacement):
    text = file.read_bytes().decode("utf-8")
    changed, count = re.subn(pattern, replacement, text, flags=re.MULTILINE)
    if count == 0:
        raise SystemExit(f"drive.py: nothing in {file} to plant the change in ({pattern})")
    file.write_bytes(changed.encode("utf-8"))


def plant_in_release(run, release):
    """The change a row plants in the release it runs on: each a fault a user could meet."""
    zip_file = next(release.glob("Quillory-*-win32.zip"))
    plant = run.case.plant
    if plant == "":
        return
    if plant == "zip-byte":
        with open(zip_file, "r+b") as file:
            file.seek(100)
            file.write(b"\0")
    elif plant == "exe-checksum":
        (release / "quillory.exe.sha256").write_text("0" * 64 + "  quillory.exe\n")
    elif plant == "zip-checksum-names-another-zip":
        checksum = release / f"{zip_file.name}.sha256"
        checksum.write_text(checksum.read_text().replace(zip_file.name, "Quillory-0.9.0-win32.zip"))
    elif plant == "exe-not-the-build-infos":
        # Another exe in the zip, with both checksum files made to match it: only the build
        # info's SHA-256 can tell.
        def change(files):
            replace_bytes(files / "quillory.exe", b"DOS mode", b"DOS Mode")
            write_checksum(files / "quillory.exe", release / "quillory.exe.sha256")
        repack(zip_file, change, run.work)
    elif plant == "build-info-certificate":
        # Another certificate's fingerprint in the build info.
        repack(zip_file, lambda files: replace_in(
            files / "BUILD-INFO.txt", r"^(Signing certificate SHA-256: )[0-9a-f]*(\r)$",
            r"\g<1>" + "f" * 64 + r"\2"), run.work)
    elif plant == "changed-after-signing":
        # A signed exe changed after signing, with its checksums and build info made to match:
        # only the signature can tell.
        def change(files):
            shutil.copy(Path(run.config["paths"]["signed"]) / "changed-after-signing.exe",
                        files / "quillory.exe")
            digest = write_checksum(files / "quillory.exe", release / "quillory.exe.sha256")
            replace_in(files / "BUILD-INFO.txt", r"^(quillory\.exe SHA-256: )[0-9a-f]*(\r)$",
                       r"\g<1>" + digest + r"\2")
        repack(zip_file, change, run.work)
    elif plant == "zip-changed":
        with open(zip_file, "ab") as file:
            file.write(b"changed after its manifest was written")
    elif plant == "bin-missing":
        replace_in(release / "quillory.json", r'"bin": *"[^"]*"', '"bin": "missing.exe"')
    elif plant == "zip-not-served":
        zip_file.unlink()
    elif plant.startswith("only "):
        # The release script runs only these of runner_programs.txt's programs.
        programs = release / "windows-tests" / "runner-programs.txt"
        kept = [line for line in programs.read_text().splitlines()
                if line.split()[0] in plant.split()[1:]]
        programs.write_text("\n".join(kept) + "\n")
        run.note(f"Running only: {' '.join(line.split()[0] for line in kept)}")
    else:
        raise SystemExit(f"drive.py: no such change to plant in a release: {plant}")


def release_script(run, built, windows_powershell):
    """The release's own Windows test script, test_release.ps1, unchanged, as a user on Windows
    runs it: against a release folder laid out as tools/release makes it, with Windows' own
    Get-FileHash, Expand-Archive and Get-AuthenticodeSignature, its test programs run as they
    are. Wine has no Windows PowerShell 5.1, which the script asks to set the keyboard: with
    "stand-in", release_stand_ins.ps1 stands in for it; with "wine", Wine's own is asked."""
    release = lay_out_release(run, run.work / "release", built, manifests=False,
                              checksum_of_exe=True)
    plant_in_release(run, release)
    stand_ins = (f". '{windows_path(HERE / 'release_stand_ins.ps1')}'"
                 if windows_powershell == "stand-in" else "")
    script = powershell_run_file(run, [
        stand_ins,
        "try {",
        f"  & '{windows_path(release / 'windows-tests' / 'test_release.ps1')}' "
        f"-Release '{windows_path(release)}' -Tests '{windows_path(release / 'windows-tests')}' "
        f"-Work '{windows_path(run.work / 'work')}' -Reports '{windows_path(run.work / 'reports')}' "
        "-Shells Present",
        "} catch {",
        "  # The script's own message, unwrapped.",
        "  Write-Output \"test_release.ps1 failed: $($_.Exception.Message)\"",
        "  exit 1",
        "}"])
    return run.powershell(script, summary=run.work / "summary.md", name="test_release.ps1")


def scoop_trial(run):
    """The Scoop install trial, test_package_install.ps1, unchanged, with the real Scoop from
    QUILLORY_SCOOP instead of its installer's download: the release served on the loopback
    address, installed by its manifest's URL there, quillory run by name through Scoop's shim,
    the clipboard read back, and uninstalled."""
    scoop = os.environ.get("QUILLORY_SCOOP", "")
    if not scoop or not (Path(scoop) / "bin" / "scoop.ps1").is_file():
        run.note("Skipped: the real Scoop is needed. Set QUILLORY_SCOOP to a folder of Scoop's own "
                 "code, as its release v0.5.3 has it (.ci/run gives ../shared/scoop/v0.5.3 where "
                 "it is there).")
        return 77
    release = lay_out_release(run, run.work / "release")
    plant_in_release(run, release)
    # Writable, as the clone that Scoop's installer makes is: Scoop removes what it copied.
    shutil.copytree(scoop, run.work / "scoop")
    subprocess.run(["chmod", "-R", "u+w", str(run.work / "scoop")], check=True)
    # Two settings that Wine needs and a Windows user does not, made here and never on the
    # runners: Wine 8 makes no junctions ("Request not supported"), so Scoop is told to make none
    # and to shim the version's own folder; and a Windows user has a user Path, which Scoop adds
    # its shims to, where a new Wine prefix has none.
    script = powershell_run_file(run, [
        "$config = Join-Path $env:USERPROFILE '.config\\scoop'",
        "New-Item -ItemType Directory -Force -Path $config | Out-Null",
        "Set-Content -LiteralPath (Join-Path $config 'config.json') -Value '{ \"no_junction\": true }'",
        "[Environment]::SetEnvironmentVariable('Path',",
        "  (Join-Path $env:USERPROFILE 'AppData\\Local\\Microsoft\\WindowsApps'), 'User')",
        f"& '{windows_path(release / 'windows-tests' / 'test_package_install.ps1')}' -Manager Scoop "
        f"-Release '{windows_path(release)}' -Work '{windows_path(run.work / 'trial')}' "
        f"-ScoopFrom '{windows_path(run.work / 'scoop')}'",
        "exit $LASTEXITCODE"])
    return run.powershell(script, summary=run.work / "summary.md", name="test_package_install.ps1")


def prepare_install(run):
    """What the install trials' script can run here without a package manager: for Scoop and
    for winget, the release served on the loopback address and the manifest's copy whose one
    change is its URL, checked against the original, and a download from the server."""
    release = lay_out_release(run, run.work / "release")
    statuses = []
    for manager in ("Scoop", "Winget"):
        status = run.powershell(release / "windows-tests" / "test_package_install.ps1",
                                "-Manager", manager, "-Release", windows_path(release),
                                "-Work", windows_path(run.work / manager), "-PrepareOnly")
        run.note(f"{manager}: test_package_install.ps1 -PrepareOnly ended with status {status}")
        statuses.append(status)
    return max(statuses, key=lambda status: status != 0)


def winget_step(run, winget_version):
    """The release's winget step, validate_winget_manifests.ps1, unchanged, against the winget
    of winget_stand_ins.ps1 at the version given (or FailsToStart), with GH_TOKEN set as the
    workflow step sets it; the row may plant a file whose PackageVersion disagrees
    ("inconsistent"), or an update that never returns, with a bound of 5 s."""
    manifests = run.work / "winget"
    shutil.copytree(Path(run.config["paths"]["manifests"]) / "winget", manifests)
    install_windows_tests(run, run.work / "windows-tests")
    update, bound = "Returns", ""
    if run.case.plant == "inconsistent":
        for file in manifests.glob("*.locale.*.yaml"):
            replace_in(file, r"^PackageVersion: .*$", "PackageVersion: '0.0.1'")
    elif run.case.plant == "update-never-returns":
        update, bound = "NeverReturns", " -UpdateTimeoutSeconds 5"
    elif run.case.plant:
        raise SystemExit(f"drive.py: no such change to plant in the winget step: {run.case.plant}")
    step = run.work / "windows-tests" / "validate_winget_manifests.ps1"
    module_version = re.search(r"^\$clientModuleVersion = '(.*)'$", step.read_text(), re.M)[1]
    script = powershell_run_file(run, [
        "$env:GH_TOKEN = 'the-step-token'",
        f". '{windows_path(HERE / 'winget_stand_ins.ps1')}' -Version '{winget_version}' "
        f"-ModuleVersion '{module_version}' -Work '{windows_path(run.work)}' -Update {update}",
        f"& '{windows_path(step)}' -Manifests '{windows_path(manifests)}'{bound}",
        "exit $LASTEXITCODE"])
    return run.powershell(script, summary=run.work / "summary.md",
                          name="validate_winget_manifests.ps1")


def powershell_script(run, script, *arguments):
    """One of the tests' own PowerShell scripts, with arguments where {release} stands for the
    unsigned release's folder and {work} for the case's own."""
    replacements = {"{release}": windows_path(run.config["paths"]["unsigned_release"]),
                    "{work}": windows_path(run.work)}
    arguments = [replacements.get(argument, argument) for argument in arguments]
    if run.case.plant == "late-services":
        # Wine's services started late, with Windows' PowerShell, so that they inherit its
        # output, which must still end when it does.
        quietly(["wineserver", "-k"], run.environment)
        quietly(["wineserver", "-p"], run.environment)
    status = run.powershell(SOURCE / script, *arguments)
    run.note(f"{Path(script).name} ended with status {status}")
    return status


ACTIONS = {"release-script": release_script, "scoop-trial": scoop_trial,
           "prepare-install": prepare_install, "winget-step": winget_step,
           "powershell": powershell_script}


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


def main(arguments):
    if not arguments:
        say(__doc__)
        return 2
    command, rest = arguments[0], arguments[1:]
    if command == "list":
        print(json.dumps(listing()))
        return 0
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
