#!/bin/sh
# Usage: release.sh [BUILD_FOLDER [OUT_FOLDER]]
# Builds the Windows program from scratch in build/BUILD_FOLDER (default build/release) and writes
# the release into OUT_FOLDER (default dist/): boothline-now-playing-VERSION-windows-x64.zip,
# holding the stripped .exe and README.txt for DJs, the installer that puts both on a DJ's
# computer, boothline-now-playing-VERSION-windows-x64.msi, and SHA256SUMS of the two. Signs the
# .exe and the installer when BOOTHLINE_SIGN_CERT and BOOTHLINE_SIGN_KEY name a PEM certificate
# and key (see package.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-release}
out=${2:-$root/dist}
"$root/tools/install.sh"
rm -rf "$root/build/$dir"
echo "Building the Windows program in build/$dir..."
"$root/tools/build.sh" windows-release "$dir"
"$root/tools/package.sh" "$root/build/$dir" "$out"
echo "Stripped program: $(wc -c <"$root/build/$dir/boothline-now-playing.exe") bytes"
