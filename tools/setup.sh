#!/bin/sh
# Installs the Debian packages that building, testing and playing need.
# As root it installs what is missing; otherwise it prints the apt-get command and stops.
set -eu
packages="build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
  libbenchmark-dev libtelnet-dev python3 python3-pyte tmux socat ansilove time
  inetutils-telnet"
# The door is linked statically: zlib's archive (libtelnet's needs it) comes from zlib1g-dev.
packages="$packages zlib1g-dev"
# The fuzz build (make fuzz): clang with its libFuzzer and sanitizer runtimes.
packages="$packages clang-14 libclang-rt-14-dev"
# The style checks of CI (make check-format, make tidy).
packages="$packages clang-format-14 clang-tidy-14"
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
else
  echo "These Debian packages are missing. Install them with:"
  echo "  sudo apt-get install$missing"
  exit 1
fi
