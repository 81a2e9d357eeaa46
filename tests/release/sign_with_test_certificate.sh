#!/usr/bin/env bash
# A signing command of the tests' own, standing in for a signing service's tool as an owner
# plugs one in (QUILLORY_SIGNING_COMMAND): signs the exe, its last argument, in place, with a key
# and certificate given as files.
#   sign_with_test_certificate.sh <key> <certificate> <exe>
set -euo pipefail
key=$1 certificate=$2 exe=$3
rm -f "$exe.signed"
osslsigncode sign -certs "$certificate" -key "$key" -h sha256 -n Quillory -in "$exe" \
  -out "$exe.signed" >/dev/null
mv "$exe.signed" "$exe"
