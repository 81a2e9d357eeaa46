# shellcheck shell=bash
# Sourced by the signing tests: throwaway self-signed code-signing certificates, and what the
# build info must say of an exe signed by one.

fail() { echo "$*" >&2; exit 1; }
sha256() { sha256sum "$1" | cut -d ' ' -f 1; }

# make_certificate <folder> <name> <common name> <password>: <folder>/<name>.key, .pem, and .p12
# under the password, which reaches openssl through a pipe.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$3" \
    -addext extendedKeyUsage=codeSigning -keyout "$1/$2.key" -out "$1/$2.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$1/$2.key" -in "$1/$2.pem" -out "$1/$2.p12" \
    -passout file:<(printf '%s' "$4")
}

# The certificate's SHA-256 fingerprint, as the build info gives it.
certificate_fingerprint() {
  openssl x509 -in "$1" -noout -fingerprint -sha256 | sed 's/^.*=//; s/://g' | tr 'A-F' 'a-f'
}

# require_signed_build_info <BUILD-INFO.txt> <signed exe> <exe as built> <certificate> <CN>
require_signed_build_info() {
  local info line
  info=$(tr -d '\r' <"$1")
  for line in "quillory.exe SHA-256: $(sha256 "$2")" \
              "quillory.exe as built, SHA-256: $(sha256 "$3")" "Signed by: CN=$5" \
              "Signing certificate SHA-256: $(certificate_fingerprint "$4")"; do
    grep -qxF "$line" <<<"$info" || fail "BUILD-INFO.txt lacks '$line':"$'\n'"$info"
  done
}
