#!/bin/sh
# Checks that the release is reproducible: tools/release.sh builds it from scratch in
# build/release-check, then the icon is drawn, the resources and delay-load import libraries made
# and the program linked again, and packed again; the .exe, the zip and the installer must keep
# their bytes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release-check"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM

"$root/tools/release.sh" release-check "$tmp/first" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
cp "$build/boothline-now-playing.exe" "$tmp/first.exe"
rm -f "$build/boothline-now-playing.exe" "$build"/windows/*.ico "$build"/windows/CMakeFiles/resources.dir/*.res \
  "$build"/delay-imports/*.a
cmake --build "$build" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
"$root/tools/package.sh" "$build" "$tmp/second" >/dev/null
if cmp "$tmp/first.exe" "$build/boothline-now-playing.exe" && cmp "$tmp/first/SHA256SUMS" "$tmp/second/SHA256SUMS"; then
  echo "release reproducible:"
  cat "$tmp/first/SHA256SUMS"
else
  echo "FAIL: building the release again changed its bytes"
  exit 1
fi
