#!/usr/bin/env bash
# tools/run on a bare Debian, here:
#   configure_run_build.sh path <source> <folder>
#     makes <folder>/bin, a PATH of only the programs a fresh Debian has once tools/setup --run
#     has installed its packages: those of the required and essential packages and of git and
#     ca-certificates (a bare root with a clone), those of the packages tools/setup --run
#     installs (tools/setup --list --run), and those of every package they depend on, as this
#     machine has them installed;
#   configure_run_build.sh configure <source> <path folder> <build folder> [<planted line>]
#     configures the run build as tools/run does (the run preset) with only that PATH, so that a
#     configure that needs any other program, Python say, fails as it would on a new user's
#     machine, naming it. With a planted line, the source is a copy of the top CMakeLists.txt,
#     the presets and cmake/ with that line put right after the first, before the compilers are
#     looked at.
set -euo pipefail
mode=$1
source=$(realpath "$2")

if [ "$mode" = path ]; then
  folder=$3
  rm -rf "$folder"
  mkdir -p "$folder/bin"
  bin=$(realpath "$folder/bin")
  mapfile -t run_packages < <("$source/tools/setup" --list --run)
  mapfile -t bare_packages < <(
    dpkg-query -W -f='${Package}:${Architecture} ${Priority} ${Essential}\n' |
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
  for program_folder in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    entries=("$program_folder"/*)
    mapfile -t targets < <(realpath -m -- "${entries[@]}")
    for index in "${!entries[@]}"; do
      entry=${entries[$index]}
      name=${entry##*/}
      if [ -n "${theirs[${targets[$index]}]:-}" ] && [ -x "$entry" ] && [ ! -e "$bin/$name" ]; then
        ln -s "$entry" "$bin/$name"
      fi
    done
  done
  exit 0
fi

bin=$(realpath "$3/bin")
build=$4
planted=${5:-}
rm -rf "$build"
mkdir -p "$build"
build=$(realpath "$build")
if [ -n "$planted" ]; then
  mkdir "$build/source"
  cp -r "$source/CMakePresets.json" "$source/cmake" "$build/source/"
  sed "1a $planted" "$source/CMakeLists.txt" >"$build/source/CMakeLists.txt"
  source=$build/source
fi
programs=$(find "$bin" -mindepth 1 | wc -l)
# CMake's find_program looks in the system's program folders as well as the PATH: it is told to
# pass them over, so that it finds only what the PATH holds.
log=$build/configure.log
if ! (cd "$source" && env -i HOME="$HOME" PATH="$bin" LANG=C.UTF-8 \
        cmake --preset run -B "$build/run" \
        "-DCMAKE_IGNORE_PATH=/usr/local/sbin;/usr/local/bin;/usr/sbin;/usr/bin;/sbin;/bin") \
     >"$log" 2>&1; then
  grep -v '^-- ' "$log"
  echo "The run build does not configure with only the $programs programs of a bare Debian" \
       "and of tools/setup --run's packages (in $bin): tools/run would fail there."
  exit 1
fi
echo "The run build configures with only the programs of a bare Debian and of tools/setup --run's packages."
