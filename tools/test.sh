#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# the layer, format and tidy checks; the development build with all its tests
# (core, Qt offscreen, simulated meter, end to end); a plain Release build
# without tests, installed into a temporary prefix; a one-minute soak; all
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer; a short
# fuzzing run; and the Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every package first, so that a password prompt of sudo comes now and not
# twenty minutes in.
tools/setup.sh
tools/windows.sh setup

echo "== includes point down the layers"
tools/check_layers.sh

echo "== format"
tools/check_format.sh

echo "== development build (build/): tidy on the core, then every test"
cmake --preset dev >/dev/null
tools/check_tidy.sh build
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

echo "== plain Release build without tests (build-release/), installed, --help without a display"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build-release -j"$jobs"
cmake --install build-release --prefix "$work/prefix" >/dev/null
for installed in bin/qavn_meter_host share/applications/qavn_meter_host.desktop \
  share/icons/hicolor/scalable/apps/qavn_meter_host.svg; do
  [ -f "$work/prefix/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
done
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/prefix/bin/qavn_meter_host" --help)
head -n 2 <<<"$help"

echo "== soak: polling with every line fault mixed in, for a minute"
QAVN_BUILD=build tools/soak.sh 60

echo "== every test again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

echo "== fuzzing the framing and decoding, a fixed number of runs (build-fuzz/)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
mkdir -p "$work/corpus"
if ! build-fuzz/tests/fuzz/framing_fuzz -runs="${QAVN_FUZZ_RUNS:-15000}" -seed=1 "$work/corpus" >"$work/fuzz.log" 2>&1; then
  tail -n 40 "$work/fuzz.log"
  echo "The fuzz target failed; the input that did it is named above." >&2
  exit 1
fi
tail -n 1 "$work/fuzz.log"

echo "== Windows build (build-win/) and its tests under Wine"
tools/windows.sh test
