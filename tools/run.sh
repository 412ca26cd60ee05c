#!/bin/sh
# Installs what is missing, builds the Linux program and runs it with the given options.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
"$root/tools/build.sh" linux >/dev/null
exec "$root/build/linux/boothline-now-playing" "$@"
