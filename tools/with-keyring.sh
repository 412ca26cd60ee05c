#!/bin/sh
# Runs a command inside a private D-Bus session that has its own gnome-keyring, unlocked, under a
# private HOME: tests of the key store never touch the user's own keyring, and leave nothing behind.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/bl-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT TERM
mkdir -m 700 "$home/run"
status=0
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  dbus-run-session -- sh -c '
    printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    exec "$@"' with-keyring "$@" || status=$?
exit $status
