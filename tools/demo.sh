#!/usr/bin/env bash
# Starts the setting utility with one simulated USB device (wireless model B1)
# and one simulated LAN device (model A2, port 50001, password "pass"), all
# inside a private network namespace with only loopback up, so that the demo
# never touches a real network. The simulator stops when the window closes.
#
#   tools/demo.sh            build if needed (build-demo/), then run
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

    local rc=0
    if [ -n "${DISPLAY:-}" ]; then
        "$BUILD/app/Qubo_ZodozozUvo" || rc=$?
    else
        xvfb-run -a "$BUILD/app/Qubo_ZodozozUvo" || rc=$?
    fi
    return "$rc"
}

if [ "${1:-}" = "--inner" ]; then
    BUILD=$2
    inner
    exit $?
fi

if [ "$(id -u)" -eq 0 ]; then
    bash "$ROOT/tools/install-deps.sh"
fi
if [ ! -x "$BUILD/app/Qubo_ZodozozUvo" ] || [ ! -x "$BUILD/devsim/qubo-devsim" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUBO_BUILD_TESTS=OFF
    cmake --build "$BUILD" --target Qubo_ZodozozUvo qubo-devsim
fi

if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n "$0" --inner "$BUILD"
else
    exec unshare -rn "$0" --inner "$BUILD"
fi
