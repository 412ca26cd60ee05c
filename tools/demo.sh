#!/bin/sh
# Installs what is missing, builds the Linux program and plays a little DJ set against the
# stand-ins of VirtualDJ and of the boothline service (about a minute).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install.sh"
"$root/tools/build.sh" linux >/dev/null
exec python3 "$root/e2e/demo.py" "$root/build/linux/boothline-now-playing"
