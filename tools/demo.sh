#!/usr/bin/env bash
# Starts the setting utility with one simulated USB device (wireless model B1)
# and one simulated LAN device (model A2, port 50001, password "pass"), all
# inside a private network namespace, so that the demo never touches a real
# network: loopback, and a veth pair of the namespace's own on which the LAN
# device answers the utility's search. The simulator stops when the window
# closes, and the demo's temporary folder is removed.
#
#   tools/demo.sh              build (build-demo/), then run the utility
#   tools/demo.sh --launcher   the same, but install the build into
#                              build-demo/install and start its launcher, which
#                              opens the utility lying beside it
#   --no-window                build (and with --launcher install), open nothing
#   --keep                     keep the temporary folder (its path is printed)
#   QUBO_BUILD_DIR=dir tools/demo.sh
#
# Needs root (or unprivileged user namespaces) for the namespace, and a display
# (without DISPLAY it runs under xvfb-run, which shows nothing).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUBO_BUILD_DIR:-$ROOT/build-demo}
# The LAN device's address, on the far side of the namespace's veth pair.
LAN_IP=10.77.0.10

cleanup() {
    if [ -n "${SIM_PID:-}" ]; then
        kill "$SIM_PID" 2>/dev/null || true
        wait "$SIM_PID" 2>/dev/null || true
    fi
    if [ -n "${WORK:-}" ]; then
        if [ "$KEEP" = 1 ]; then echo "kept: $WORK"; else rm -rf "$WORK"; fi
    fi
}

inner() {
    ip link set lo up
    ip link add q0 type veth peer name q1
    ip addr add 10.77.0.1/24 dev q0
    ip addr add "$LAN_IP/24" dev q1
    ip link set q0 up
    ip link set q1 up
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    WORK=$(mktemp -d /tmp/qubo-demo-XXXXXX)
    local work=$WORK
    mkdir -p "$work/ports" "$work/home" "$work/run"
    chmod 700 "$work/run"
    # The demo's own profile and data folder; the display stays the user's.
    export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
    export QUBO_USB_PORTS_DIR=$work/ports
    # The LAN device in the address list by address and port, as a user adds it.
    local data="$work/home/Documents/Norvane Corp/Qubo for Windows"
    mkdir -p "$data"
    "$BUILD/tools/demo/qubo-demo-address-list" "$data/AddrList.dat" "$LAN_IP" 50001

    "$BUILD/devsim/qubo-devsim" --ports-dir "$work/ports" --usb B1 --lan A2@50001:pass \
        --bind "$LAN_IP" --udp "$LAN_IP" \
        --log "$work/requests.log" --no-control >"$work/devsim.out" 2>&1 &
    SIM_PID=$!
    for _ in $(seq 50); do
        grep -q '^ready all' "$work/devsim.out" 2>/dev/null && break
        sleep 0.1
    done
    cat "$work/devsim.out"
    echo "data folder: $data"
    echo "device requests: $work/requests.log"

    local rc=0 program=$BUILD/app/Qubo_ZodozozUvo
    [ "$LAUNCHER" = 1 ] && program=$BUILD/install/bin/NvLauncher
    if [ -n "${DISPLAY:-}" ]; then
        "$program" || rc=$?
    else
        xvfb-run -a "$program" || rc=$?
    fi
    return "$rc"
}

LAUNCHER=0 NO_WINDOW=0 KEEP=0 INNER=0
while [ $# -gt 0 ]; do
    case $1 in
        --launcher) LAUNCHER=1 ;;
        --no-window) NO_WINDOW=1 ;;
        --keep) KEEP=1 ;;
        --inner) INNER=1; BUILD=$2; shift ;;
        *) echo "usage: tools/demo.sh [--launcher] [--no-window] [--keep]" >&2; exit 2 ;;
    esac
    shift
done
# The install wants full paths.
BUILD=$(realpath -m "$BUILD")
if [ "$INNER" = 1 ]; then
    inner
    exit $?
fi

if [ "$(id -u)" -eq 0 ]; then
    bash "$ROOT/tools/install-deps.sh"
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUBO_BUILD_TESTS=OFF "${launcher[@]}"
fi
# Up to date in a moment when nothing changed; the install also wants the manual pages.
targets=(Qubo_ZodozozUvo NvLauncher qubo-devsim qubo-demo-address-list)
[ "$LAUNCHER" = 1 ] && targets+=(qubo_docs)
cmake --build "$BUILD" --target "${targets[@]}"
if [ "$LAUNCHER" = 1 ]; then
    cmake --install "$BUILD" --prefix "$BUILD/install" >/dev/null
fi
[ "$NO_WINDOW" = 1 ] && exit 0

args=(--inner "$BUILD")
[ "$LAUNCHER" = 1 ] && args+=(--launcher)
[ "$KEEP" = 1 ] && args+=(--keep)
if [ "$(id -u)" -eq 0 ]; then
    exec unshare -n bash "$0" "${args[@]}"
else
    exec unshare -rn bash "$0" "${args[@]}"
fi
