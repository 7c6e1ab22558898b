#!/bin/sh
# Installs the Debian packages a task needs: sh tools/setup.sh [bench|fuzz|style].
# Without an argument: building, playing and testing (what make, make play and make test run).
# "bench" adds the benchmark library and GNU time (make bench); "fuzz" clang with its libFuzzer
# and sanitizer runtimes (make fuzz); "style" clang-format and clang-tidy (make check-format,
# make tidy).
# As root it installs what is missing; otherwise it prints the apt-get command and stops.
set -eu
packages="build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
  libtelnet-dev libsodium-dev python3 python3-pyte tmux socat ansilove inetutils-telnet binkd"
# The door is linked statically: zlib's archive (libtelnet's needs it) comes from zlib1g-dev.
packages="$packages zlib1g-dev"
# The web page's test loads the page in a real browser.
packages="$packages chromium"
case "${1:-}" in
"") ;;
bench) packages="$packages libbenchmark-dev time" ;;
fuzz) packages="$packages clang-14 libclang-rt-14-dev" ;;
style) packages="$packages clang-format-14 clang-tidy-19" ;;
*)
  echo "usage: sh tools/setup.sh [bench|fuzz|style]" >&2
  exit 2
  ;;
esac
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
