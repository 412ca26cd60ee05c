#!/bin/sh
# Formats every C++ file git knows with the one style in .clang-format. With --check it changes
# nothing, lists the files that differ from that style and fails when there are any.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(git ls-files '*.h' '*.cc' '*.h.in')
if [ "${1:-}" = "--check" ]; then
  bad=""
  for f in $files; do
    clang-format-14 --style=file "$f" | cmp -s - "$f" || bad="$bad $f"
  done
  [ -z "$bad" ] && exit 0
  echo "Not in the project's format (run tools/format.sh):$bad" >&2
  exit 1
fi
clang-format-14 --style=file -i $files
