# Sourced by the signing checks.
# make_test_certificate KEY.pem CERT.pem CERT.pfx: a throwaway self-signed
# code-signing certificate, valid for 2 days, the .pfx under the password in
# VISTREL_SIGN_PASSWORD.
make_test_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vistrel test signer" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$1" -out "$2" 2>/dev/null
  openssl pkcs12 -export -inkey "$1" -in "$2" -out "$3" -passout env:VISTREL_SIGN_PASSWORD
}
