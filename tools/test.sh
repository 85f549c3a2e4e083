#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# the layer, format and tidy checks; the development build with all its tests
# (core, Qt offscreen, simulated meter, end to end); a plain Release build
# without tests, installed into a temporary prefix; the Debian package,
# unpacked and run, its service's sandbox rated by systemd-analyze and the
# package checked by lintian; a one-minute soak; all tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer; a short fuzzing run; the Windows build with
# its tests under Wine; and the Windows zip.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# ccache finds what another checkout of the same sources compiled.
export CCACHE_BASEDIR=$PWD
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
for installed in bin/qavn_meter_host bin/qavn_meter share/applications/qavn_meter_host.desktop \
  share/icons/hicolor/scalable/apps/qavn_meter_host.svg; do
  [ -f "$work/prefix/$installed" ] || { echo "cmake --install did not put $installed in place" >&2; exit 1; }
done
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/prefix/bin/qavn_meter_host" --help)
head -n 2 <<<"$help"

echo "== Debian package (dist/, build-package/), unpacked into a throw-away root and run from there"
tools/package.sh deb
tools/package.sh check deb

echo "== the service's sandbox: systemd-analyze security rates the unit at most 2.0"
unit=packaging/publish/qavn-meter-publish.service
# --threshold counts tenths: 20 is an exposure of 2.0.
if ! rated=$(systemd-analyze security --offline=yes --threshold=20 "$unit" 2>&1) ||
  grep -q "$unit:[0-9]*:" <<<"$rated"; then
  echo "$rated"
  echo "The unit is rated above 2.0 or has a setting systemd ignores; the table above says which." >&2
  exit 1
fi
tail -n 1 <<<"$rated"

echo "== lintian on the .deb: no errors"
lintian --fail-on error --info dist/qavn-meter_*_amd64.deb

echo "== soak: polling with every line fault mixed in, for a minute"
QAVN_BUILD=build tools/soak.sh 60

echo "== every test again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

echo "== fuzzing the framing, decoding and editing, a fixed number of runs (build-fuzz/)"
# fuzz_run BUILD_DIR LOG: the short run of the fuzz target in BUILD_DIR, from
# freshly written seeds; its exit status is the fuzz target's.
fuzz_run() {
  cmake --build "$1" -j"$jobs" --target framing_fuzz framing_fuzz_seeds
  local corpus
  corpus=$(mktemp -d)
  "$1"/tests/fuzz/framing_fuzz_seeds "$corpus"
  local status=0
  "$1"/tests/fuzz/framing_fuzz -runs="${QAVN_FUZZ_RUNS:-15000}" -seed=1 -max_len=1024 \
    -artifact_prefix="$1/" "$corpus" > "$2" 2>&1 || status=$?
  rm -rf "$corpus"
  return "$status"
}

# The same short run against a decoder with one decimal place wrong on
# purpose must fail, or the fuzz target has stopped checking the table.
fuzz_catches_broken_decoder() {
  cmake --preset fuzz -B build-fuzz-broken -DQAVN_FUZZ_BROKEN_DECODER=ON >/dev/null
  if fuzz_run build-fuzz-broken build-fuzz-broken/fuzz.log; then
    echo "The fuzz target passed a deliberately broken decoder: its checks of the table no longer work." >&2
    exit 1
  fi
  echo "A deliberately broken decoder was caught: $(grep -m1 '^framing_fuzz:' build-fuzz-broken/fuzz.log)"
}

cmake --preset fuzz >/dev/null
if ! fuzz_run build-fuzz build-fuzz/fuzz.log; then
  tail -n 40 build-fuzz/fuzz.log
  echo "The fuzz target failed; the input that did it is named above." >&2
  exit 1
fi
tail -n 1 build-fuzz/fuzz.log
fuzz_catches_broken_decoder

echo "== Windows build (build-win/) and its tests under Wine"
tools/windows.sh test
tools/windows.sh reader

echo "== Windows zip (dist/): both .exe and the README"
tools/package.sh zip
tools/package.sh check zip
