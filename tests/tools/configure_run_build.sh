#!/usr/bin/env bash
# Configures the run build as tools/run does (the run preset), with a PATH that holds only the
# programs a fresh Debian has once tools/setup --run has installed its packages: those of the
# required and essential packages and of git and ca-certificates (a bare root with a clone),
# those of the packages tools/setup --run installs (tools/setup --list --run), and those of
# every package they depend on, as this machine has them installed. A configure that needs any
# other program, Python say, fails here as it would on a new user's machine, naming it.
# With a planted line, the source is a copy with that line put first in tests/CMakeLists.txt.
#   configure_run_build.sh <source> <build folder> [<planted line>]
set -euo pipefail
source=$(realpath "$1")
build=$2
planted=${3:-}
rm -rf "$build"
mkdir -p "$build/bin"
build=$(realpath "$build")

if [ -n "$planted" ]; then
  mkdir "$build/source"
  tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$build/source" -xf -
  { printf '%s\n' "$planted"; cat "$source/tests/CMakeLists.txt"; } >"$build/source/tests/CMakeLists.txt"
  source=$build/source
fi

mapfile -t run_packages < <("$source/tools/setup" --list --run)
mapfile -t bare_packages < <(dpkg-query -W -f='${Package}:${Architecture} ${Priority} ${Essential}\n' |
                             awk '$2 == "required" || $3 == "yes" { print $1 }')
# Depends and Pre-Depends, followed through every alternative and virtual package that is
# installed (a virtual package's line is <its name>, its providers' indented below it); then
# each installed instance of them, by its architecture.
mapfile -t names < <(
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances \
    "${run_packages[@]}" "${bare_packages[@]}" git ca-certificates 2>/dev/null |
    grep -v '^[< ]' | sort -u)
mapfile -t packages < <(
  dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture}\n' "${names[@]}" 2>/dev/null |
    awk '$1 == "installed" { print $2 }')

# Their programs, and each entry of the program folders (an alternative's link, a usrmerge
# folder's) that leads to one of them.
declare -A theirs=()
mapfile -t files < <(dpkg-query -L "${packages[@]}" | grep -E '^/(usr/)?s?bin/[^/]+$')
while read -r file; do
  theirs[$file]=1
done < <(realpath -qe -- "${files[@]}")
programs=0
for folder in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  entries=("$folder"/*)
  mapfile -t targets < <(realpath -m -- "${entries[@]}")
  for index in "${!entries[@]}"; do
    entry=${entries[$index]}
    name=${entry##*/}
    if [ -n "${theirs[${targets[$index]}]:-}" ] && [ -x "$entry" ] && [ ! -e "$build/bin/$name" ]; then
      ln -s "$entry" "$build/bin/$name"
      programs=$((programs + 1))
    fi
  done
done

# CMake's find_program looks in the system's program folders as well as the PATH: it is told to
# pass them over, so that it finds only what the PATH holds.
log=$build/configure.log
if ! (cd "$source" && env -i HOME="$HOME" PATH="$build/bin" LANG=C.UTF-8 \
        cmake --preset run -B "$build/run" \
        "-DCMAKE_IGNORE_PATH=/usr/local/sbin;/usr/local/bin;/usr/sbin;/usr/bin;/sbin;/bin") \
     >"$log" 2>&1; then
  grep -v '^-- ' "$log"
  echo "The run build does not configure with only the $programs programs of a bare Debian" \
       "and of tools/setup --run's packages (in $build/bin): tools/run would fail there."
  exit 1
fi
echo "The run build configures with only the programs of a bare Debian and of tools/setup --run's packages."
