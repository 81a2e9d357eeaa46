#!/usr/bin/env bash
# Runs the step of each Debian job that holds what the README's first command printed (the step
# after it), as GitHub runs a run: step (bash -eo pipefail), on tools/run's output as Wine's
# console writes it, each line of the Windows programs ending in a carriage return: it must pass
# that output, and fail it without its CF_TEXT line. The workflows' steps are read with the
# tests' yaml package (NODE_PATH).
#   check_first_command_step.sh <node> <workflow>...
set -euo pipefail
node=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' 'Configuring and building the Windows exe in build/run' \
  'quillory.exe ended with status 0.' >"$work/printed.txt"
printf '%s\r\n' 'CF_TEXT (17 bytes with the zero byte): Hello, clipboard' \
  'CF_LOCALE: 0x0409 (en-US, ANSI code page 1252)' \
  'CF_UNICODETEXT as UTF-8: Hello, clipboard' >>"$work/printed.txt"
grep -v '^CF_TEXT' "$work/printed.txt" >"$work/without-the-line.txt"

# "<workflow> <job>" and the step's script, NUL after each (a Node.js script, which the shell
# leaves as it is).
# shellcheck disable=SC2016
"$node" -e '
  const { readFileSync } = require("node:fs");
  const { basename } = require("node:path");
  const YAML = require("yaml");
  for (const path of process.argv.slice(1)) {
    const jobs = YAML.parse(readFileSync(path, "utf8")).jobs ?? {};
    for (const [name, job] of Object.entries(jobs)) {
      const image = typeof job.container === "string" ? job.container : job.container?.image;
      if (!/^debian:/.test(image ?? "")) continue;
      const first = (job.steps ?? []).findIndex((step) => /^tools\/run /.test(step.run ?? ""));
      const check = job.steps?.[first + 1];
      if (first < 0 || !check?.run) {
        console.error(`${basename(path)} ${name}: no step after the README command`);
        process.exit(1);
      }
      process.stdout.write(`${basename(path)} ${name}\0${check.run}\0`);
    }
  }' "$@" >"$work/steps"

checked=0
while IFS= read -r -d '' job && IFS= read -r -d '' script; do
  for printed in printed without-the-line; do
    mkdir -p "$work/$printed"
    cp "$work/$printed.txt" "$work/$printed/tools-run.txt"
    status=0
    RUNNER_TEMP=$work/$printed bash --noprofile --norc -eo pipefail -c "$script" >/dev/null ||
      status=$?
    what="tools/run's output"
    [ "$printed" = printed ] || what="$what without its CF_TEXT line"
    echo "$job, on $what: status $status"
  done
  checked=$((checked + 1))
done <"$work/steps"
echo "$checked job(s)"
