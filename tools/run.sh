#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and opens its window.
#
#   tools/run.sh              with a meter on a USB-RS485 adapter when one is
#                             plugged in, otherwise with the simulated meter
#   tools/run.sh --simulated  always with the simulated meter
#
# With the simulated meter, COM1 is mapped to it in a throw-away settings
# directory, so your own remembered settings stay untouched; the simulator
# stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

simulated=false
case "${1:-}" in
  --simulated) simulated=true ;;
  "") compgen -G "/dev/ttyUSB*" >/dev/null || compgen -G "/dev/ttyACM*" >/dev/null || simulated=true ;;
  *) echo "usage: tools/run.sh [--simulated]" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run this from a desktop session (or try it headless with: xvfb-run tools/run.sh)." >&2
  exit 1
fi

tools/setup.sh
build=build
source tools/simulated_meter.sh
echo "Building the program (the first time takes a few minutes) ..."
build_targets qavn_meter_host meter_sim

if ! $simulated; then
  exec "$build/app/qt/qavn_meter_host"
fi

work=$(mktemp -d)
meter_pid=""
trap '[ -n "$meter_pid" ] && stop_meter "$meter_pid"; rm -rf "$work"' EXIT
start_meter meter "$work" --baud 9600
mkdir -p "$work/config"
printf '[Ports]\nCOM1=%s\n' "$work/meter" > "$work/config/QAVN_30517.ini"
echo "Simulated meter on COM1 ($work/meter): click 联机, then 读取数据."
XDG_CONFIG_HOME="$work/config" "$build/app/qt/qavn_meter_host"
