#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need;
# does nothing when they are all present. Run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libudev-dev libssl-dev libgtk-3-dev
  xvfb xauth openbox iproute2 util-linux fonts-noto-cjk unicode-cldr-core tzdata xdg-utils
  ccache dpkg-dev file desktop-file-utils lintian libxtst-dev zlib1g-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
