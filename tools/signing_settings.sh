# shellcheck shell=bash
# Sourced by tools/release and tools/pack_release: the signing settings (tools/sign_exe
# --settings names them) reach the signing alone. take_signing_settings takes them out of this
# script's environment, so that no build step, test program, Wine program or Node.js tool sees
# them; with_signing_settings gives them back to one command, exported in a subshell, never on a
# command line, where other users' ps could read them.
signing_settings=()
take_signing_settings() {
  local variable
  for variable in $(tools/sign_exe --settings); do
    [ -z "${!variable:-}" ] || signing_settings+=("$variable=${!variable}")
    unset "$variable"
  done
}
# with_signing_settings <command>...
with_signing_settings() {
  (
    for setting in "${signing_settings[@]}"; do
      export "${setting?}"
    done
    exec "$@"
  )
}
