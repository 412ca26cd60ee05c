#!/bin/sh
# Usage: package.sh BUILD_FOLDER OUT_FOLDER
# Packs the Windows program of a build folder into OUT_FOLDER: boothline-now-playing-VERSION-
# windows-x64.zip, holding the .exe and README.txt for DJs, the installer
# boothline-now-playing-VERSION-windows-x64.msi, and SHA256SUMS (tools/package.py). The version is
# the build's project version. Both carry the time of the last commit, or SOURCE_DATE_EPOCH when
# it is set, so that the same program gives the same zip and the same installer.
#
# Signing: when BOOTHLINE_SIGN_CERT and BOOTHLINE_SIGN_KEY name a PEM certificate and its private
# key, the .exe and the installer are signed with Authenticode (SHA-256), time-stamped by the
# RFC 3161 server that BOOTHLINE_SIGN_TIMESTAMP names, if any. A signature carries its own time,
# so signed releases differ from run to run. Only the files' names are passed on; the key never
# goes to the output.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 2; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}
set -- "$build/boothline-now-playing.exe" "$build/windows/boothline-now-playing.ico" \
  "$root/README.md" "$version" "$epoch" "$out"

cert=${BOOTHLINE_SIGN_CERT:-}
key=${BOOTHLINE_SIGN_KEY:-}
if [ -n "$cert" ] || [ -n "$key" ]; then
  if [ -z "$cert" ] || [ -z "$key" ]; then
    echo "package.sh: BOOTHLINE_SIGN_CERT and BOOTHLINE_SIGN_KEY go together; only one is set" >&2
    exit 2
  fi
  set -- "$@" "$cert" "$key" "${BOOTHLINE_SIGN_TIMESTAMP:-}"
  echo "Signing for $(openssl x509 -in "$cert" -noout -subject)"
fi
python3 "$root/tools/package.py" "$@"
