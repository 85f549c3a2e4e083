#!/usr/bin/env bash
# Makes docs/window.png: the window with a decoded table, drawn offscreen.
#
#   tools/screenshot.sh [OUTPUT.png]
#
# QT_SCALE_FACTOR=2 tools/screenshot.sh /tmp/window@2x.png draws it at 200 %.
# BUILD_DIR picks the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/window.png}
build=${BUILD_DIR:-build}

tools/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target qavn_window_screenshot
mkdir -p "$(dirname "$output")"
QT_QPA_PLATFORM=offscreen "$build/tests/qt/qavn_window_screenshot" "$output"
echo "Wrote $output"
