#!/bin/sh
# Installs what is missing, checks the C++ format, builds both platforms and runs every test: Linux
# natively under AddressSanitizer and UBSan, Windows under Wine, a check that the release is
# reproducible, and each fuzz target briefly.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
status=0
"$root/tools/format.sh" --check || status=1
"$root/tools/build.sh" linux
"$root/tools/build.sh" linux-asan
"$root/tools/build.sh" windows
(cd "$root/build/linux-asan" && ctest --output-on-failure) || status=1
(cd "$root/build/windows" && ctest --output-on-failure) || status=1
"$root/tools/release_test.sh" || status=1
# Each fuzz target a few seconds: one that no longer builds or crashes at once fails the run.
"$root/tools/fuzz.sh" all 3 || status=1
exit $status
