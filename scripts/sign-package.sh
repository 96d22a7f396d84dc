#!/usr/bin/env bash
# Signs the programs of an unpacked release package with osslsigncode
# (Authenticode, SHA-256): every .dll and .exe in its <arch>/bin/ folders.
# Each file is signed into a staging folder first; only when all are signed
# do the signed files replace the package's, so a failure leaves the package
# unsigned and whole. scripts/package.sh calls it for --sign-with.
# Usage: sign-package.sh --check CERT.pfx
#          checks that the certificate opens with the password, signing nothing
#        sign-package.sh CERT.pfx TIMESTAMP_URL PACKAGE_DIR
#          (TIMESTAMP_URL empty: no timestamp)
# The certificate's password is read from the environment variable
# VISTREL_SIGN_PASSWORD and handed to openssl and osslsigncode on their
# standard input, never on a command line, which other users can read.
# Exit status: 0, or 2 with a message for a missing signer, certificate or
# password, a wrong password, or a file that could not be signed.
set -euo pipefail

fail() { echo "package.sh: $*" >&2; exit 2; }

check_signer() {
  local certificate="$1" error
  command -v osslsigncode >/dev/null || fail "signing needs osslsigncode, which is not installed (scripts/setup.sh)"
  [ -f "$certificate" ] && [ -r "$certificate" ] || fail "no readable certificate file $certificate"
  # osslsigncode reads no empty password; a signing key has one anyway.
  [ -n "${VISTREL_SIGN_PASSWORD:-}" ] || fail "set the certificate's password in VISTREL_SIGN_PASSWORD"
  # OpenSSL 3 reads the older algorithms of some exported .pfx files only
  # with its legacy provider, which osslsigncode loads as well.
  if ! error="$(printf '%s' "$VISTREL_SIGN_PASSWORD" | openssl pkcs12 -in "$certificate" -noout -passin stdin 2>&1)" &&
     ! printf '%s' "$VISTREL_SIGN_PASSWORD" | openssl pkcs12 -legacy -in "$certificate" -noout -passin stdin >/dev/null 2>&1; then
    fail "cannot open $certificate with the password in VISTREL_SIGN_PASSWORD (a wrong password, or not a PKCS#12 file): $(head -n 1 <<<"$error")"
  fi
}

if [ "${1:-}" = --check ]; then
  [ $# -eq 2 ] || fail "sign-package.sh --check CERT.pfx"
  check_signer "$2"
  exit 0
fi
[ $# -eq 3 ] || fail "sign-package.sh CERT.pfx TIMESTAMP_URL PACKAGE_DIR"
certificate="$1"
timestamp_url="$2"
package="$3"
check_signer "$certificate"
timestamp=()
[ -z "$timestamp_url" ] || timestamp=(-ts "$timestamp_url")

programs=()
while IFS= read -r -d '' file; do programs+=("${file#"$package"/}"); done \
  < <(find "$package" -mindepth 3 -maxdepth 3 -path "$package/*/bin/*" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0 \
      | LC_ALL=C sort -z)
[ "${#programs[@]}" -gt 0 ] || fail "no .dll or .exe in $package/*/bin/ to sign"

staging="$(mktemp -d "$(dirname "$package")/signing.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
for program in "${programs[@]}"; do
  mkdir -p "$staging/$(dirname "$program")"
  if ! output="$(printf '%s' "$VISTREL_SIGN_PASSWORD" | osslsigncode sign -pkcs12 "$certificate" -readpass - \
                   -h sha256 -n Vistrel "${timestamp[@]}" -in "$package/$program" -out "$staging/$program" 2>&1)"; then
    echo "$output" >&2
    fail "signing $program failed; nothing was signed"
  fi
done
for program in "${programs[@]}"; do
  mv -f "$staging/$program" "$package/$program"
done
echo "signed ${programs[*]}" >&2
