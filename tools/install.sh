#!/bin/sh
# Installs what the project needs from Debian's archive. Idempotent: when everything is
# there it only asks dpkg and returns.
set -eu
packages="build-essential cmake ninja-build pkg-config git ca-certificates
  libcurl4-openssl-dev libsecret-1-dev nlohmann-json3-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine wine64 osslsigncode openssl wixl msitools faketime
  dbus dbus-bin gnome-keyring python3 python3-html5lib unicode-data time procps tzdata
  clang libclang-rt-14-dev clang-format-14"
missing=""
for p in $packages; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
