#!/bin/sh
# Installs what is missing, checks the C++ format, builds both platforms and runs every test: Linux
# natively under AddressSanitizer and UBSan, the threaded pieces (the test server, the HTTP
# client, the key store) under ThreadSanitizer, Windows under Wine, a check that the release is
# reproducible, and each fuzz target briefly.
#
# The suites run side by side, each with several jobs: every end-to-end test has its own home,
# keyring, Wine prefix and ports, and most of their time is spent waiting for the program. So
# the Linux suite starts once its build is there, and the other builds (Windows, ThreadSanitizer,
# the release build with its benchmarks, the release check, the fuzz targets) run beside the
# suites at the lowest priority: they take only the time the suites leave idle. Each step's
# output is shown whole once it is done.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
status=0
"$root/tools/format.sh" --check || status=1
"$root/tools/build.sh" linux-asan
jobs=$(nproc)
[ "$jobs" -ge 6 ] || jobs=6
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# step NAME COMMAND...: runs the command in the background, its output and status kept in $logs.
step() {
  name=$1
  shift
  ("$@" >"$logs/$name" 2>&1; echo $? >"$logs/$name.rc") &
}
step linux ctest --test-dir "$root/build/linux-asan" --output-on-failure -j "$jobs"
# built NAME COMMAND...: runs a build beside the suites; when it fails, ends once they are done.
built() {
  name=$1
  shift
  nice -n 19 "$@" && return
  wait
  for done in "$logs"/*.rc; do cat "${done%.rc}"; done
  echo "== the $name build failed"
  exit 1
}
threaded="testing_tests platform_tests key_store_tests"
# shellcheck disable=SC2086
built linux-tsan "$root/tools/build.sh" linux-tsan linux-tsan --target $threaded
# Its few seconds beside the Linux suite's waits alone: the key store's tests time its answers, and
# Wine's start-up, on the same cores, would slow them.
step linux-tsan ctest --test-dir "$root/build/linux-tsan" --output-on-failure -j "$jobs" \
  -R "^($(echo "$threaded" | tr ' ' '|'))\$"
wait $!
built windows "$root/tools/build.sh" windows
step windows ctest --test-dir "$root/build/windows" --output-on-failure -j "$jobs"
# shellcheck disable=SC2317  # run by step
others() {
  nice -n 19 "$root/tools/build.sh" linux || return 1
  failed=0
  nice -n 19 "$root/tools/release_test.sh" || failed=1
  # Each fuzz target a few seconds: one that no longer builds or crashes at once fails the run.
  nice -n 19 "$root/tools/fuzz.sh" all 3 || failed=1
  return "$failed"
}
step others others
wait
for name in linux windows linux-tsan others; do
  case $name in
    others) echo "== the release build, its check and the fuzz targets" ;;
    *) echo "== $name tests" ;;
  esac
  cat "$logs/$name"
  [ "$(cat "$logs/$name.rc")" = 0 ] || status=1
done
exit $status
