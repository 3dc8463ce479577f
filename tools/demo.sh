#!/usr/bin/env bash
# Starts the setting utility with one simulated USB device (wireless model B1)
# and one simulated LAN device (model A2, port 50001, password "pass"), all
# inside a private network namespace with only loopback up, so that the demo
# never touches a real network. The simulator stops when the window closes.
#
#   tools/demo.sh              build if needed (build-demo/), then run the utility
#   tools/demo.sh --launcher   the same, but install the build into
#                              build-demo/install and start its launcher, which
#                              opens the utility lying beside it
#   QUBO_BUILD_DIR=dir tools/demo.sh
#
# Needs root (or unprivileged user namespaces) for the namespace, and a display
# (without DISPLAY it runs under xvfb-run, which shows nothing).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUBO_BUILD_DIR:-$ROOT/build-demo}

inner() {
    ip link set lo up
    local work
    work=$(mktemp -d /tmp/qubo-demo-XXXXXX)
    mkdir -p "$work/ports" "$work/home" "$work/run"
    chmod 700 "$work/run"
    # The demo's own profile and data folder; the display stays the user's.
    export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
    export QUBO_USB_PORTS_DIR=$work/ports

    "$BUILD/devsim/qubo-devsim" --ports-dir "$work/ports" --usb B1 --lan A2@50001:pass \
        --log "$work/requests.log" --no-control >"$work/devsim.out" 2>&1 &
    SIM_PID=$!
    trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true' EXIT
    trap 'exit 130' INT TERM
    for _ in $(seq 50); do
        grep -q '^ready all' "$work/devsim.out" 2>/dev/null && break
        sleep 0.1
    done
    cat "$work/devsim.out"
    echo "data folder: $work/home/Documents/Norvane Corp/Qubo for Windows"
    echo "device requests: $work/requests.log"

    local rc=0 program=$BUILD/app/Qubo_ZodozozUvo
    [ "$MODE" = "--launcher" ] && program=$BUILD/install/bin/NvLauncher
    if [ -n "${DISPLAY:-}" ]; then
        "$program" || rc=$?
    else
        xvfb-run -a "$program" || rc=$?
    fi
    return "$rc"
}

if [ "${1:-}" = "--inner" ]; then
    BUILD=$2
    MODE=${3:-}
    inner
    exit $?
fi
MODE=${1:-}

if [ "$(id -u)" -eq 0 ]; then
    bash "$ROOT/tools/install-deps.sh"
fi
if [ ! -x "$BUILD/app/Qubo_ZodozozUvo" ] || [ ! -x "$BUILD/launcher/NvLauncher" ] ||
   [ ! -x "$BUILD/devsim/qubo-devsim" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUBO_BUILD_TESTS=OFF
    cmake --build "$BUILD" --target Qubo_ZodozozUvo NvLauncher qubo-devsim
fi
if [ "$MODE" = "--launcher" ]; then
    cmake --install "$BUILD" --prefix "$BUILD/install" >/dev/null
fi

if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n "$0" --inner "$BUILD" "$MODE"
else
    exec unshare -rn "$0" --inner "$BUILD" "$MODE"
fi
