// Parses the project's PowerShell with PowerShell's own parser
// ([System.Management.Automation.Language.Parser]): every script given, and every run: block of
// a step with shell: pwsh or shell: powershell in the workflows given, GitHub's ${{ }}
// expressions replaced by a placeholder first. Prints each parse error with its file, and for a
// workflow step its job, step and line in the workflow; exits 1 if there is any. Without
// PowerShell it parses nothing and exits 77 (skipped), or 1 in GitHub's jobs. With --extract it parses nothing and
// writes each workflow step's script into the folder, as <workflow>.<job>.<step number>.ps1,
// each line at its line in the workflow, for PSScriptAnalyzer to read as scripts.
//   node parse_powershell.cjs --pwsh=<pwsh or none> <*.ps1 and workflow files>
//   node parse_powershell.cjs --extract=<folder> <workflow files>
const { spawnSync } = require("node:child_process");
const { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { heldToPlainReading, requirePackage } = require("../node/require_package.cjs");
const YAML = requirePackage("yaml", ["parseDocument"]);

// A shell: pwsh or shell: powershell line, a step's or a defaults', read without the yaml package.
const shellLine = /^\s*(?:-\s+)?shell:\s*["']?(?:pwsh|powershell)["']?\s*(?:#.*)?$/;

// Each pwsh or powershell step's run: block of a workflow, with where it stands, held to the
// workflow's shell: lines.
function workflowSteps(file) {
  const text = readFileSync(file, "utf8");
  const document = YAML.parseDocument(text, { keepSourceTokens: true });
  const lineOf = (offset) => text.slice(0, offset).split("\n").length;
  const steps = [];
  let shells = 0;  // the shell: pwsh or powershell settings it read, each a line of the file
  const isPowerShell = (shell) => ["pwsh", "powershell"].includes(shell);
  if (isPowerShell(document.getIn?.(["defaults", "run", "shell"]))) {
    shells += 1;
  }
  const jobs = document.get("jobs", true);
  for (const job of jobs?.items ?? []) {
    const defaults = job.value.getIn(["defaults", "run", "shell"]);
    if (isPowerShell(defaults)) {
      shells += 1;
    }
    (job.value.get("steps", true)?.items ?? []).forEach((step, index) => {
      const shell = step.get("shell") ?? defaults;
      if (isPowerShell(step.get("shell"))) {
        shells += 1;
      }
      const run = step.get("run", true);
      if (!run || !["pwsh", "powershell"].includes(shell)) {
        return;
      }
      // A block scalar's text starts on the line after its key; a plain one on the key's.
      const block = /^[|>]/.test(text.slice(run.range[0], run.range[0] + 1));
      steps.push({
        job: String(job.key.value),
        number: index + 1,
        name: step.get("name") ?? `step ${index + 1}`,
        firstLine: lineOf(run.range[0]) + (block ? 1 : 0),
        script: String(run.value).replace(/\$\{\{[^}]*\}\}/g, "QUILLORY_EXPRESSION"),
      });
    });
  }
  heldToPlainReading("yaml", `shell: pwsh or powershell setting(s) in ${file}`, shells,
                     text.split("\n").filter((line) => shellLine.test(line)).length);
  return steps;
}

function main(argv) {
  const pwsh = argv.find((argument) => argument.startsWith("--pwsh="))?.slice(7) ?? "";
  const extract = argv.find((argument) => argument.startsWith("--extract="))?.slice(10) ?? "";
  const files = argv.filter((argument) => !argument.startsWith("--"));
  if (extract) {
    mkdirSync(extract, { recursive: true });
    let written = 0;
    for (const file of files) {
      for (const step of workflowSteps(file)) {
        const name = `${path.basename(file)}.${step.job}.${step.number}.ps1`;
        writeFileSync(path.join(extract, name), "\n".repeat(step.firstLine - 1) + step.script);
        written += 1;
      }
    }
    console.log(`${written} workflow step(s) written to ${extract}`);
    return 0;
  }
  if (!pwsh || pwsh === "none") {
    // Skipped here, failed in GitHub's jobs, as tests/without_a_tool.txt says.
    const rule = Object.fromEntries(
      readFileSync(path.join(__dirname, "..", "without_a_tool.txt"), "utf8").split("\n")
        .filter((line) => line && !line.startsWith("#"))
        .map((line) => [line.slice(0, line.indexOf(" ")), line.slice(line.indexOf(" ") + 1)]));
    const [variable, value] = rule.where.split("=");
    const said = rule[process.env[variable] === value ? "failed" : "skipped"];
    const status = said.slice(0, said.indexOf(" "));
    console.log(said.slice(status.length + 1)
      .replace("{need}", "PowerShell is needed (tools/setup installs it where the .NET SDK is)"));
    return Number(status);
  }
  const work = mkdtempSync(path.join(os.tmpdir(), "quillory-parse-"));
  try {
    // What each parsed file stands for: a script, or a workflow step.
    const parsed = [];
    for (const file of files) {
      if (/\.ya?ml$/.test(file)) {
        for (const step of workflowSteps(file)) {
          const stepFile = path.join(work, `${parsed.length}.ps1`);
          writeFileSync(stepFile, step.script);
          parsed.push({ file: stepFile, describe: (line) =>
            `${file}:${step.firstLine + line - 1}: job ${step.job}, step "${step.name}"` });
        }
      } else {
        parsed.push({ file, describe: (line) => `${file}:${line}` });
      }
    }
    // Run as a file, which takes the paths as arguments (-Command would read them as code).
    const parser = path.join(work, "parse.ps1");
    writeFileSync(parser, `
      foreach ($file in $args) {
        $tokens = $null; $errors = $null
        [System.Management.Automation.Language.Parser]::ParseFile(
          $file, [ref]$tokens, [ref]$errors) | Out-Null
        foreach ($e in $errors) { "$file\`t$($e.Extent.StartLineNumber)\`t$($e.Message)" }
      }`);
    const run = spawnSync(pwsh, ["-NoProfile", "-NonInteractive", "-File", parser,
                                 ...parsed.map((entry) => entry.file)],
                          { encoding: "utf8",
                            env: { ...process.env, POWERSHELL_TELEMETRY_OPTOUT: "1" } });
    if (run.status !== 0) {
      console.log(`PowerShell could not parse: status ${run.status}\n${run.stdout}${run.stderr}`);
      return 1;
    }
    const findings = run.stdout.split("\n").filter(Boolean).map((line) => {
      const [file, number, message] = line.split("\t");
      const entry = parsed.find((candidate) => candidate.file === file);
      return `${entry.describe(Number(number))}: ${message}`;
    });
    findings.forEach((finding) => console.log(finding));
    console.log(`${findings.length} parse error(s) in ${parsed.length} scripts and steps`);
    return findings.length > 0 ? 1 : 0;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

process.exitCode = main(process.argv.slice(2));
