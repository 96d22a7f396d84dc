#!/usr/bin/env bash
# scripts/package.sh --sign-with, from the suite's own two builds, with a
# throwaway self-signed code-signing certificate made here: every program in
# <arch>/bin/ verifies against that certificate, and with its signature
# removed is the unsigned package's file byte for byte; the rest is the
# unsigned package's; the signed package passes package-contents.sh (sums,
# files, architectures, each DLL naming its PDB), and is written beside the
# unsigned package under a name of its own, leaving that one as it was. A
# refused certificate or password, or a signer failing halfway, writes no
# package and leaves no file behind, and so does sign-package.sh run by
# itself on an unpacked package: every file as it was. A timestamp server's URL reaches the signer,
# which fails on one that does not answer. The password is on the command
# line of no program that signing runs (each one's is recorded with strace,
# openssl's and osslsigncode's among them), where other users could read it.
# Usage: signed-package.sh SOURCE_DIR SCRATCH_DIR X86_BUILD X64_BUILD UNSIGNED_ZIP BUILD_HEADER
set -euo pipefail
source_dir="$1"
scratch="$2"
build32="$3"
build64="$4"
unsigned_zip="$5"
header="$6"
package_sh="$source_dir/scripts/package.sh"
rm -rf "$scratch"
mkdir -p "$scratch/tmp"
# package.sh's staging folders land here, where leftovers show.
export TMPDIR="$scratch/tmp"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

password="$(openssl rand -hex 16)"
export VISTREL_SIGN_PASSWORD="$password"
source "$source_dir/tests/release/test-certificate.sh"
make_test_certificate "$scratch/key.pem" "$scratch/cert.pem" "$scratch/cert.pfx"

# The signer package.sh finds first: it records each command line and runs
# osslsigncode, or fails on the file that VISTREL_TEST_SIGNER_FAILS_ON names.
mkdir "$scratch/signer"
cat > "$scratch/signer/osslsigncode" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >> "$scratch/signer.log"
if [ -n "\${VISTREL_TEST_SIGNER_FAILS_ON:-}" ] && [[ " \$* " == *"/\$VISTREL_TEST_SIGNER_FAILS_ON "* ]]; then
  echo "osslsigncode (test): failing on \$VISTREL_TEST_SIGNER_FAILS_ON" >&2
  exit 1
fi
exec "$(command -v osslsigncode)" "\$@"
EOF
chmod +x "$scratch/signer/osslsigncode"
export PATH="$scratch/signer:$PATH"

unpack() { mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1"); }
name="$(basename "$unsigned_zip" .zip)"
unpack "$unsigned_zip" "$scratch/unsigned"
unsigned="$scratch/unsigned/$name"
programs=$(cd "$unsigned" && find . -path './*/bin/*' \( -iname '*.dll' -o -iname '*.exe' \) -printf '%P\n' | LC_ALL=C sort)
[ -n "$programs" ] || fail "the unsigned package holds no programs in <arch>/bin/"

# Every program that package.sh and sign-package.sh run, with its command line.
traced=(strace -f --seccomp-bpf -qq -e trace=execve -e signal=none -s 65536 -A -o "$scratch/programs.log")
# Nothing listens on the discard port of the loopback address.
unanswered_url=http://127.0.0.1:9/

# Refusals: CASE | EXIT STATUS | WHAT stderr SAYS | package.sh's options,
# one word each between the separators $w (a path may hold spaces). Each
# runs with the right password unless its case says otherwise.
w=$'\x1f'
refusals=(
  "missing certificate|2|no readable certificate file|--sign-with$w$scratch/missing.pfx"
  "wrong password|2|cannot open .* with the password in VISTREL_SIGN_PASSWORD|--sign-with$w$scratch/cert.pfx"
  "no password variable|2|set the certificate's password in VISTREL_SIGN_PASSWORD|--sign-with$w$scratch/cert.pfx"
  "empty password|2|set the certificate's password in VISTREL_SIGN_PASSWORD|--sign-with$w$scratch/cert.pfx"
  "signer failing on x86/bin/Vistrel.dll, after x64/bin/|2|signing x86/bin/Vistrel.dll failed|--sign-with$w$scratch/cert.pfx"
  "timestamp without signing|1|--timestamp-url needs --sign-with|--timestamp-url${w}http://timestamp.invalid"
  "timestamp server not answering|2|Failed to get data from $unanswered_url|--sign-with$w$scratch/cert.pfx$w--timestamp-url$w$unanswered_url"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r case expected_status message options <<<"$refusal"
  IFS="$w" read -r -a options <<<"$options"
  output="$scratch/refused"
  rm -rf "$output"
  environment=()
  case "$case" in
    "wrong password") environment=(VISTREL_SIGN_PASSWORD="not-$password") ;;
    "no password variable") environment=(-u VISTREL_SIGN_PASSWORD) ;;
    "empty password") environment=(VISTREL_SIGN_PASSWORD=) ;;
    "signer failing on x86/bin/Vistrel.dll, after x64/bin/") environment=(VISTREL_TEST_SIGNER_FAILS_ON=x86/bin/Vistrel.dll) ;;
  esac
  run_status=0
  env "${environment[@]}" "${traced[@]}" "$package_sh" --from-builds "$build32" "$build64" "${options[@]}" "$output" \
    >"$scratch/refused.out" 2>"$scratch/refused.err" || run_status=$?
  [ "$run_status" -eq "$expected_status" ] || fail "$case: exit status $run_status, expected $expected_status"
  grep -q -- "$message" "$scratch/refused.err" || { fail "$case: no message \"$message\":"; cat "$scratch/refused.err" >&2; }
  [ ! -e "$output" ] || fail "$case: wrote $(find "$output" | tr '\n' ' ')"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$case: left behind $(ls -A "$TMPDIR" | tr '\n' ' ')"
done
grep -F -q -- "-ts $unanswered_url " "$scratch/signer.log" \
  || fail "--timestamp-url $unanswered_url was not handed to the signer"

# Nothing touched the builds: their programs are still the unsigned ones.
for program in $programs; do
  case "$program" in x86/*) build="$build32" ;; *) build="$build64" ;; esac
  cmp -s "$build/bin/$(basename "$program")" "$unsigned/$program" || fail "the build's $program changed"
done

# The signed package, into a folder that holds the unsigned one, which must
# stay as it was beside it.
rm -f "$scratch/signer.log"
mkdir "$scratch/package"
cp "$unsigned_zip" "$scratch/package/"
zip="$("${traced[@]}" "$package_sh" --from-builds "$build32" "$build64" --sign-with "$scratch/cert.pfx" "$scratch/package" 2>"$scratch/package.err")" \
  || { cat "$scratch/package.err" >&2; fail "package.sh --sign-with failed"; exit 1; }
[ "$(basename "$zip")" = "$name-signed.zip" ] || fail "package.sh wrote $zip, expected $name-signed.zip"
cmp -s "$unsigned_zip" "$scratch/package/$name.zip" || fail "signing replaced or changed the unsigned $name.zip beside it"
[ -z "$(ls -A "$TMPDIR")" ] || fail "package.sh left behind $(ls -A "$TMPDIR" | tr '\n' ' ')"
"$source_dir/tests/release/package-contents.sh" "$zip" "$header" >&2 || fail "the signed package's contents"
unpack "$zip" "$scratch/signed"
signed="$scratch/signed/$name"

# One signer run per program, SHA-256, the password on none of them.
[ "$(wc -l < "$scratch/signer.log")" -eq "$(wc -w <<<"$programs")" ] \
  || fail "the signer ran $(wc -l < "$scratch/signer.log") times for $(wc -w <<<"$programs") programs"
grep -v -- '-h sha256' "$scratch/signer.log" >&2 && fail "a file was not signed with SHA-256"

# sign-package.sh by itself on an unpacked package, the signer failing on the
# last program, after the others were signed: every file is left as it was.
cp -R "$unsigned" "$scratch/direct"
run_status=0
VISTREL_TEST_SIGNER_FAILS_ON="$(tail -n 1 <<<"$programs")" "${traced[@]}" "$source_dir/scripts/sign-package.sh" \
  "$scratch/cert.pfx" "" "$scratch/direct" >/dev/null 2>"$scratch/direct.err" || run_status=$?
[ "$run_status" -eq 2 ] || { cat "$scratch/direct.err" >&2; fail "sign-package.sh with a failing signer: exit status $run_status, expected 2"; }
diff -r "$unsigned" "$scratch/direct" >/dev/null || fail "sign-package.sh with a failing signer changed the package: $(diff -rq "$unsigned" "$scratch/direct" | tr '\n' ' ')"
! compgen -G "$scratch/signing.*" >/dev/null || fail "sign-package.sh left its staging folder behind"

# The password on no program's command line, of every package.sh and
# sign-package.sh run above; the record holds both signers' runs.
grep -q 'execve("[^"]*/openssl", \["openssl", "pkcs12"' "$scratch/programs.log" || fail "no openssl run recorded"
grep -q 'execve("[^"]*/osslsigncode", ' "$scratch/programs.log" || fail "no osslsigncode run recorded"
if grep -F -- "$password" "$scratch/programs.log" >"$scratch/exposed.log"; then
  fail "the password was on the command line of: $(sed 's/^[0-9]* *execve("\([^"]*\)".*/\1/' "$scratch/exposed.log" | sort -u | tr '\n' ' ')"
fi

for program in $programs; do
  verify="$(osslsigncode verify -CAfile "$scratch/cert.pem" -in "$signed/$program" 2>&1)" \
    || { echo "$verify" >&2; fail "$program does not verify against the test certificate"; continue; }
  grep -q 'Subject: /CN=Vistrel test signer' <<<"$verify" || fail "$program is not signed by the test certificate"
  grep -q '^Message digest algorithm *: SHA256' <<<"$verify" || fail "$program is not signed with SHA-256"
  grep -q 'invalid PE checksum' <<<"$verify" && fail "$program: signing left its PE checksum wrong"
  osslsigncode remove-signature -in "$signed/$program" -out "$scratch/removed" >/dev/null 2>&1 \
    || fail "$program: remove-signature failed"
  cmp -s "$scratch/removed" "$unsigned/$program" \
    || fail "$program with its signature removed is not the unsigned file (bytes $({ cmp -l "$scratch/removed" "$unsigned/$program" 2>&1 || true; } | awk '{print $1 - 1}' | head -n 8 | tr '\n' ' '))"
  # Without --sign-with the package is unsigned.
  osslsigncode extract-signature -in "$unsigned/$program" -out "$scratch/signature" >/dev/null 2>&1 \
    && fail "the unsigned package's $program carries a signature"
  rm -f "$scratch/removed" "$scratch/signature"
done
# Trusting the system's authorities instead, the first program must fail:
# the verification above trusted the test certificate alone.
first="$(head -n 1 <<<"$programs")"
osslsigncode verify -CAfile /etc/ssl/certs/ca-certificates.crt -in "$signed/$first" >/dev/null 2>&1 \
  && fail "$first verifies without the test certificate: the verification proves nothing"

# Everything but the programs and the sums is the unsigned package's.
diff <(cd "$unsigned" && find . -type f -printf '%P\n' | LC_ALL=C sort) \
     <(cd "$signed" && find . -type f -printf '%P\n' | LC_ALL=C sort) >&2 || fail "the packages hold different files"
while IFS= read -r file; do
  grep -qxF "$file" <<<"$programs" || [ "$file" = SHA256SUMS ] || cmp -s "$unsigned/$file" "$signed/$file" \
    || fail "$file differs from the unsigned package's"
done < <(cd "$unsigned" && find . -type f -printf '%P\n')

[ "$status" -eq 0 ] && echo "signed $(wc -w <<<"$programs") programs: all verify, unsign to the unsigned files byte for byte," \
  "sums and contents right; ${#refusals[@]} refusals clean"
exit "$status"
