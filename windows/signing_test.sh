#!/bin/sh
# Usage: signing_test.sh BUILD_FOLDER SOURCE_FOLDER
# Packs the build's program with a throwaway certificate through tools/package.sh, then checks
# that the signatures of the zip's .exe and of the installer verify against that certificate with
# matching digests, that the key never reached the output, that SHA256SUMS fits the zip and the
# installer, and that the signed .exe still runs under Wine. Also checks that a certificate
# without its key is refused.
set -eu
build=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
fail() { echo "FAIL: $*"; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=boothline test signer" -days 2 \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null

BOOTHLINE_SIGN_CERT="$tmp/cert.pem" BOOTHLINE_SIGN_KEY="$tmp/key.pem" \
  "$root/tools/package.sh" "$build" "$tmp/dist" >"$tmp/output" 2>&1 || { cat "$tmp/output"; fail "package.sh"; }
cat "$tmp/output"
grep -v -e '-----' "$tmp/key.pem" | while read -r line; do
  ! grep -qF "$line" "$tmp/output" || fail "the key shows in the output"
done

[ "$(wc -l <"$tmp/dist/SHA256SUMS")" -eq 2 ] || fail "SHA256SUMS does not list the zip and the installer"
(cd "$tmp/dist" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not fit the release"
python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("boothline-now-playing.exe"))' \
  "$tmp/dist"/boothline-now-playing-*-windows-x64.zip >"$tmp/signed.exe"

# verify FILE: the file's signature verifies against the certificate, SHA-256, digest matching.
verify() {
  osslsigncode verify -in "$1" -CAfile "$tmp/cert.pem" >"$tmp/verify" 2>&1 || { cat "$tmp/verify"; fail "osslsigncode verify $1"; }
  grep -q '^Message digest algorithm *: SHA256' "$tmp/verify" || fail "$1: not a SHA-256 signature"
  # What an installer's signature covers, osslsigncode calls its DigitalSignature.
  kind="message digest"
  grep -q "^Current $kind" "$tmp/verify" || kind=DigitalSignature
  current=$(sed -n "s/^Current $kind *: *//p" "$tmp/verify")
  calculated=$(sed -n "s/^Calculated $kind *: *//p" "$tmp/verify")
  [ -n "$current" ] && [ "$current" = "$calculated" ] || fail "$1: digest $current, calculated $calculated"
  grep -q '^Signature verification: ok' "$tmp/verify" || fail "$1: signature not verified"
  echo "Signature of $(basename "$1") verified; digest $calculated"
}
verify "$tmp/signed.exe"
verify "$(echo "$tmp/dist"/boothline-now-playing-*-windows-x64.msi)"

"$root/tools/wine-emulator.sh" "$tmp/signed.exe" -h >"$tmp/usage" 2>&1 || fail "the signed .exe under Wine: status $?"
grep -q '^Usage: boothline-now-playing' "$tmp/usage" || fail "the signed .exe showed no usage"
echo "The signed .exe runs under Wine"

status=0
BOOTHLINE_SIGN_CERT="$tmp/cert.pem" "$root/tools/package.sh" "$build" "$tmp/half" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] && [ ! -e "$tmp/half" ] || fail "a certificate without its key: status $status"
echo "A certificate without its key is refused"
