#!/bin/sh
# Usage: package.sh BUILD_FOLDER OUT_FOLDER
# Packs the Windows program of a build folder into OUT_FOLDER: boothline-now-playing-VERSION-
# windows-x64.zip, holding the .exe and README.txt for DJs, and SHA256SUMS. The version is the
# build's project version. The zip's entries carry the time of the last commit, or
# SOURCE_DATE_EPOCH when it is set, so that the same program gives the same zip.
#
# Signing: when BOOTHLINE_SIGN_CERT and BOOTHLINE_SIGN_KEY name a PEM certificate and its private
# key, the .exe is signed with Authenticode (SHA-256), time-stamped by the RFC 3161 server that
# BOOTHLINE_SIGN_TIMESTAMP names, if any. A signature carries its own time, so signed zips differ
# from run to run. Only the files' names are passed on; the key never goes to the output.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 2; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}
exe="$build/boothline-now-playing.exe"

cert=${BOOTHLINE_SIGN_CERT:-}
key=${BOOTHLINE_SIGN_KEY:-}
stamp=${BOOTHLINE_SIGN_TIMESTAMP:-}
if [ -n "$cert" ] || [ -n "$key" ]; then
  if [ -z "$cert" ] || [ -z "$key" ]; then
    echo "package.sh: BOOTHLINE_SIGN_CERT and BOOTHLINE_SIGN_KEY go together; only one is set" >&2
    exit 2
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
  signed="$work/boothline-now-playing.exe"
  set -- sign -certs "$cert" -key "$key" -h sha256 -n "boothline now playing" -in "$exe" -out "$signed"
  [ -z "$stamp" ] || set -- "$@" -ts "$stamp"
  osslsigncode "$@" >/dev/null
  echo "Signed for $(openssl x509 -in "$cert" -noout -subject)"
  exe=$signed
fi
python3 "$root/tools/package.py" "$exe" "$root/README.md" "$version" "$epoch" "$out"
