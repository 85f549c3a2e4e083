#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need;
# only those missing, so a second run costs nothing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins fonts-wqy-microhei
  libmodbus-dev libcli11-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth
  dpkg-dev desktop-file-utils
  mosquitto mosquitto-clients libmosquitto-dev prometheus influxdb influxdb-client openssl
  libcpp-httplib-dev libsystemd-dev systemd lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
