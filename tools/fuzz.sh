#!/bin/sh
# Builds the libFuzzer programs of fuzz/ with clang in build/fuzz and runs one of them, or each in
# turn, for SECONDS seconds. Each run starts from a fresh copy of the target's seed corpus in
# build/fuzz/run/TARGET (the repository's corpus is never written); inputs that crash are kept
# there too. Exits non-zero when a target fails to build, crashes or breaks a property.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
targets="answers html options playlist proxy reply retry_after settings tag text url user_dirs"
usage() { echo "usage: $0 all|TARGET SECONDS   (targets: $targets)" >&2; exit 2; }
[ $# -eq 2 ] || usage
case "$2" in '' | *[!0-9]* | 0*) usage ;; esac  # libFuzzer takes 0 as no limit
seconds=$2
if [ "$1" = all ]; then
  chosen=$targets
else
  case " $targets " in *" $1 "*) chosen=$1 ;; *) usage ;; esac
fi

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBL_FUZZ=ON -DBL_TESTS=OFF >/dev/null
names=""
for t in $chosen; do names="$names ${t}_fuzz"; done
# shellcheck disable=SC2086
cmake --build "$build" --target $names

status=0
for t in $chosen; do
  run="$build/run/$t"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/crashes"
  cp "$root/fuzz/corpus/$t/"* "$run/corpus/"
  case "$t" in
    playlist | tag) dict="$root/fuzz/playlist.dict" ;;
    reply | settings) dict="$root/fuzz/json.dict" ;;
    options) dict="$root/fuzz/options.dict" ;;
    *) dict="" ;;
  esac
  echo "== $t: $seconds s"
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$run/crashes/" ${dict:+-dict="$dict"} "$run/corpus" \
      >"$run/log" 2>&1; then
    cat "$run/log"
    echo "== $t: FAILED, inputs kept in $run/crashes" >&2
    status=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log")
  echo "== $t: ok, $runs runs, $rate per second"
done
exit $status
