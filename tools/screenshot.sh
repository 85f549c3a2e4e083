#!/usr/bin/env bash
# Makes docs/window.png, the window with a decoded table, and
# docs/trend_window.png, the trend window with an hour of readings; both
# drawn offscreen.
#
#   tools/screenshot.sh [OUTPUT.png [TREND_OUTPUT.png]]
#
# QT_SCALE_FACTOR=2 tools/screenshot.sh /tmp/window@2x.png /tmp/trend@2x.png draws them at 200 %.
# BUILD_DIR picks the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/window.png}
trend_output=${2:-docs/trend_window.png}
build=${BUILD_DIR:-build}

tools/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target qavn_window_screenshot qavn_trend_screenshot
mkdir -p "$(dirname "$output")" "$(dirname "$trend_output")"
QT_QPA_PLATFORM=offscreen "$build/tests/qt/qavn_window_screenshot" "$output"
echo "Wrote $output"
QT_QPA_PLATFORM=offscreen "$build/tests/qt/qavn_trend_screenshot" "$trend_output"
echo "Wrote $trend_output"
