#!/bin/sh
# Installs what is missing, builds the Linux program and runs it with the given options. The
# build's progress goes to standard error, so that the program's own output can still be piped.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
echo "Building boothline-now-playing in build/linux..." >&2
"$root/tools/build.sh" linux linux --target boothline-now-playing >&2
exec "$root/build/linux/boothline-now-playing" "$@"
