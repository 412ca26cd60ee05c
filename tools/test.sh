#!/bin/sh
# Installs what is missing, checks the C++ format, builds both platforms and runs every test: Linux
# natively under AddressSanitizer and UBSan, the threaded pieces (the test server, the HTTP
# client, the key store) under ThreadSanitizer, Windows under Wine, a check that the release is
# reproducible, and each fuzz target briefly.
#
# The suites run side by side, each with several jobs: every end-to-end test has its own home,
# keyring, Wine prefix and ports, and most of their time is spent waiting for the program. Each
# suite's output is shown whole once it is done.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
status=0
"$root/tools/format.sh" --check || status=1
"$root/tools/build.sh" linux
"$root/tools/build.sh" linux-asan
"$root/tools/build.sh" windows
threaded="testing_tests platform_tests key_store_tests"
# shellcheck disable=SC2086
"$root/tools/build.sh" linux-tsan linux-tsan --target $threaded

jobs=$(nproc)
[ "$jobs" -ge 6 ] || jobs=6
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
(cd "$root/build/linux-asan" && ctest --output-on-failure -j "$jobs" >"$logs/linux" 2>&1; echo $? >"$logs/linux.rc") &
(cd "$root/build/windows" && ctest --output-on-failure -j "$jobs" >"$logs/windows" 2>&1; echo $? >"$logs/windows.rc") &
(cd "$root/build/linux-tsan" && ctest --output-on-failure -j "$jobs" -R "^($(echo $threaded | tr ' ' '|'))\$" \
  >"$logs/linux-tsan" 2>&1; echo $? >"$logs/linux-tsan.rc") &
wait
for suite in linux windows linux-tsan; do
  echo "== $suite tests"
  cat "$logs/$suite"
  [ "$(cat "$logs/$suite.rc")" = 0 ] || status=1
done

"$root/tools/release_test.sh" || status=1
# Each fuzz target a few seconds: one that no longer builds or crashes at once fails the run.
"$root/tools/fuzz.sh" all 3 || status=1
exit $status
