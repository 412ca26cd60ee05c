#!/bin/sh
# Runs a Windows test program under Wine for CTest. Wine's services are started first with their
# output on /dev/null; otherwise they inherit CTest's pipe and CTest waits for them after each test.
export WINEDEBUG=-all
wine=$(dirname "$0")/wine.sh
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
exec "$wine" "$@"
