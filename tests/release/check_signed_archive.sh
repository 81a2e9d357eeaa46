#!/usr/bin/env bash
# Makes the release archive as tools/release does with a certificate, but with a throwaway
# self-signed one made here, and checks the signing path: osslsigncode verifies the exe against
# that certificate; the build info names the signed exe's SHA-256, the one as built and the
# certificate; both checksum files are of the signed bytes; and neither the key nor its password
# is in the zip or the build tree. Then the same with a signing command of the tests' own in
# place of the certificate, as an owner plugs in a signing service's tool. Leaves, for the tests
# that follow, the unpacked release in <out>/unpacked, the certificate in
# <out>/release-certificate.pem, and three faulty copies of its exe:
# changed-after-signing.exe (one byte), other-certificate.exe (signed again by another
# certificate) and nested-signature.exe (a second signature, by the other one, nested in the
# first).
#   check_signed_archive.sh <cpack> <CPackConfig.cmake> <out> <built quillory.exe> <zip name>
#                           <build tree>
set -euo pipefail
cpack=$1 config=$2 out=$3 built=$4 zip_name=$5 build_tree=$6
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
# shellcheck source=tests/release/signing_test_helpers.sh
. "$(dirname "$0")/signing_test_helpers.sh"

# Only the settings given below sign.
unset QUILLORY_SIGNING_PKCS12_BASE64 QUILLORY_SIGNING_COMMAND QUILLORY_TIMESTAMP_URL
rm -rf "$out"
mkdir -p "$out/unpacked"
# The keys live outside the build tree, as an owner's would, and go when this ends.
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
# Older than the key: a file of the build tree written before it cannot hold it.
touch "$keys/stamp"
QUILLORY_SIGNING_PASSWORD=$(openssl rand -hex 16)
export QUILLORY_SIGNING_PASSWORD
make_certificate "$keys" release "Quillory throwaway test signing" "$QUILLORY_SIGNING_PASSWORD"
make_certificate "$keys" other "Quillory other test signing" "$QUILLORY_SIGNING_PASSWORD"
# The certificate alone, public, for the checks that follow to trust.
cp "$keys/release.pem" "$out/release-certificate.pem"

QUILLORY_SIGNING_PKCS12=$keys/release.p12 "$cpack" --config "$config" -B "$out/release" \
  >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
(cd "$out/unpacked" && cmake -E tar xf "$out/release/$zip_name")
exe=$out/unpacked/quillory.exe

osslsigncode verify -CAfile "$keys/release.pem" -in "$exe" >"$out/verify.log" 2>&1 ||
  { cat "$out/verify.log"; fail "osslsigncode does not verify the signed exe"; }
signed_hash=$(sha256 "$exe")
[ "$signed_hash" != "$(sha256 "$built")" ] || fail "the zip's exe is the built one, not signed"
require_signed_build_info "$out/unpacked/BUILD-INFO.txt" "$exe" "$built" "$keys/release.pem" \
  "Quillory throwaway test signing"
[ "$(cat "$out/release/quillory.exe.sha256")" = "$signed_hash  quillory.exe" ] ||
  fail "quillory.exe.sha256 is not the signed exe's"
(cd "$out/release" && sha256sum --check --quiet "$zip_name.sha256") ||
  fail "$zip_name.sha256 is not the zip's"

# The whole zip, and every file of the build tree written since the key was made: the rest of
# the tree (Wine's prefixes, Windows' .NET, the Node.js packages) is gigabytes that predate it.
secrets=(-e "$QUILLORY_SIGNING_PASSWORD" -e "$(sed -n 2p "$keys/release.key")")
holders=$(grep -rlF "${secrets[@]}" "$out/unpacked" || true)
holders+=$(find "$build_tree" -type f -newer "$keys/stamp" -print0 |
             xargs -0 -r grep -lF "${secrets[@]}" || true)
[ -z "$holders" ] || fail "the signing key or its password is in the zip or the build tree: $holders"

# The owner's own signing tool, named by QUILLORY_SIGNING_COMMAND, signs in place of the
# PKCS#12 path, and the build info names its certificate just the same.
signing_command="$(dirname "$0")/sign_with_test_certificate.sh $keys/other.key $keys/other.pem"
QUILLORY_SIGNING_COMMAND=$signing_command \
  "$cpack" --config "$config" -B "$out/by-command" >"$out/cpack-by-command.log" 2>&1 ||
  { cat "$out/cpack-by-command.log"; fail "cpack with a signing command failed"; }
mkdir -p "$out/by-command/unpacked"
(cd "$out/by-command/unpacked" && cmake -E tar xf "$out/by-command/$zip_name")
osslsigncode verify -CAfile "$keys/other.pem" -in "$out/by-command/unpacked/quillory.exe" \
  >"$out/verify-by-command.log" 2>&1 ||
  { cat "$out/verify-by-command.log"; fail "osslsigncode does not verify the command's signature"; }
grep -qxF "Signed by: CN=Quillory other test signing" \
  <(tr -d '\r' <"$out/by-command/unpacked/BUILD-INFO.txt") ||
  fail "the build info of the exe signed by the command does not name its certificate"

cp "$exe" "$out/changed-after-signing.exe"
printf '\x90' | dd of="$out/changed-after-signing.exe" bs=1 seek=1024 conv=notrunc 2>/dev/null
osslsigncode remove-signature -in "$exe" -out "$out/other-certificate.exe" >/dev/null
QUILLORY_SIGNING_PKCS12=$keys/other.p12 "$tools/sign_exe" "$out/other-certificate.exe" >/dev/null
osslsigncode sign -pkcs12 "$keys/other.p12" -readpass <(printf '%s' "$QUILLORY_SIGNING_PASSWORD") \
  -h sha256 -nest -in "$exe" -out "$out/nested-signature.exe" >/dev/null
echo "Signed and checked: $exe"
tr -d '\r' <"$out/unpacked/BUILD-INFO.txt"
