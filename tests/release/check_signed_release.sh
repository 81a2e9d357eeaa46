#!/usr/bin/env bash
# Packs a signed release with tools/pack_release, the signing step of tools/release, as an
# owner's release job does, in a staged copy of the checkout (its build tree and lock its own; a
# git clone with a GitHub origin and no GITHUB_REPOSITORY), built as far as the release needs
# (the exe, the reference its size is held to, and the programs windows-tests/ carries), with a
# throwaway certificate given as base64 and its password; and checks it: osslsigncode verifies
# the exe, the build info names both hashes and the certificate, tools/check_release accepts the
# exe, the zip's README and the manifests name the origin's repository, and the copy's whole
# build tree holds neither the password nor the base64 text. That no test of tools/release's own
# run sees a signing setting is held by test_run_environment_holds_no_signing_setting, which
# runs in it.
#   check_signed_release.sh <checkout> <out>
set -euo pipefail
source=$1 out=$2
# shellcheck source=tests/release/signing_test_helpers.sh
. "$(dirname "$0")/signing_test_helpers.sh"

# The copy's tree is its own, and so is its lock, which the release there takes.
unset QUILLORY_BUILD_LOCK_HELD
rm -rf "$out"
copy=$out/source
mkdir -p "$copy/build"
tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
# A clone's own state: committed, its origin on GitHub, which names the repository everywhere
# in the release, as no GITHUB_REPOSITORY is given.
git -C "$copy" init --quiet
git -C "$copy" add --all
git -C "$copy" -c user.name=Quillory -c user.email=quillory@example.invalid commit --quiet \
  --message "The checkout, copied"
git -C "$copy" remote add origin https://github.com/example-owner/quillory.git
# The tests' Node.js packages, as tools/setup installed them for the checkout.
[ -d "$source/build/node/node_modules" ] ||
  fail "The tests' Node.js packages are missing from $source/build/node: run tools/setup."
ln -s "$source/build/node" "$copy/build/node"

keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
password=$(openssl rand -hex 16)
make_certificate "$keys" release "Quillory throwaway test signing" "$password"
base64_text=$(base64 -w0 "$keys/release.p12")

echo "Packing a signed release in $copy (log: $out/release.log)"
unset GITHUB_REPOSITORY
# Packing then builds only what the zip holds, not every target (the Wine prefixes among them).
mapfile -t runner_programs < <(sed -n 's/^\([a-z_]*\) .*/\1/p' "$copy/tests/windows/runner_programs.txt")
{
  (cd "$copy" && cmake --preset windows-x86 -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON) &&
    cmake --build "$copy/build/windows-x86" --target quillory bench_reference "${runner_programs[@]}" &&
    QUILLORY_SIGNING_PKCS12_BASE64=$base64_text QUILLORY_SIGNING_PASSWORD=$password \
      "$copy/tools/pack_release"
} >"$out/release.log" 2>&1 </dev/null ||
  { tail -n 80 "$out/release.log"; fail "tools/pack_release with a certificate made no release"; }

release=$copy/build/release
mkdir -p "$out/unpacked"
(cd "$out/unpacked" && cmake -E tar xf "$release"/Quillory-*-win32.zip)
exe=$out/unpacked/quillory.exe
osslsigncode verify -CAfile "$keys/release.pem" -in "$exe" >"$out/verify.log" 2>&1 ||
  { cat "$out/verify.log"; fail "osslsigncode does not verify the released exe"; }
require_signed_build_info "$out/unpacked/BUILD-INFO.txt" "$exe" \
  "$copy/build/windows-x86/quillory.exe" "$keys/release.pem" "Quillory throwaway test signing"
# The repository of the origin, in the zip's README and in the manifests.
grep -q -- "--repo example-owner/quillory" "$out/unpacked/README.md" ||
  fail "the zip's README does not name the origin's repository"
grep -q '"homepage": "https://github.com/example-owner/quillory"' "$release/quillory.json" ||
  fail "the Scoop manifest does not name the origin's repository"
[ -f "$release/winget/example-owner.Quillory.installer.yaml" ] ||
  fail "the winget manifests do not name the origin's owner"
"$copy/tools/check_release" "$out/unpacked/BUILD-INFO.txt" "$exe" >"$out/check.log" 2>&1 ||
  { cat "$out/check.log"; fail "tools/check_release refuses the signed release"; }

for secret in "$password" "$base64_text"; do
  if grep -rqF -- "$secret" "$copy/build"; then
    fail "a signing secret is in the release's build tree"
  fi
done
echo "Signed release made and checked: $release"
cat "$out/check.log"
