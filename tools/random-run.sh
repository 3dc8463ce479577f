#!/usr/bin/env bash
# A seeded random-input run of the setting utility: random clicks, keys,
# texts and device events (the simulator's USB and LAN devices) for a set
# time, on its own Xvfb inside a private network namespace. It fails on a
# crash, a sanitizer report, a wxWidgets assertion, a GTK critical warning or
# an event loop that stops answering for 10 s, and then prints the seed and
# keeps the program's stderr, the actions and a screenshot.
#
#   tools/random-run.sh --seed N --minutes M [--wm] [--slow] [--keep] [--verbose]
#   tools/random-run.sh --seed N --seconds S
#   QUBO_BUILD_DIR=dir tools/random-run.sh ...   (default build-ci, the sanitizer build)
#
# Needs root (or unprivileged user namespaces) for the namespace.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUBO_BUILD_DIR:-$ROOT/build-ci}

if [ ! -f "$BUILD/build.ninja" ]; then
    echo "no build in $BUILD: configure it as .ci/run does (the sanitizer build), or set QUBO_BUILD_DIR" >&2
    exit 2
fi
cmake --build "$BUILD" --target random_run >/dev/null

DRIVER=$BUILD/tests/random_run/random_run
if [ "$(id -u)" -eq 0 ]; then
    exec "$DRIVER" "$@"
else
    exec unshare -r "$DRIVER" "$@"
fi
