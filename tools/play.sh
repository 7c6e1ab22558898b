#!/bin/sh
# `make play`: a local game in build/play with the bundled stable file.
set -eu
build=${1:-build}
play="$build/play"
mkdir -p "$play"
[ -f "$play/RACELOT.DAT" ] || { [ -f data/RACELOT.DAT ] && cp data/RACELOT.DAT "$play/"; } || true
cd "$play"
exec ../racelot LOCAL
