#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
# the native suite (core, Qt offscreen, simulated meter, end to end), a
# one-minute soak, all of it again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short fuzzing run, and the Windows build
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/setup.sh

echo "== native build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== soak: polling with every line fault mixed in, for a minute"
QAVN_BUILD=build tools/soak.sh 60

echo "== every test again under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQAVN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== fuzzing the framing, decoding and editing (a fixed number of runs)"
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
  cmake -S . -B build-fuzz-broken -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAVN_FUZZ=ON \
    -DQAVN_FUZZ_BROKEN_DECODER=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  if fuzz_run build-fuzz-broken build-fuzz-broken/fuzz.log; then
    echo "The fuzz target passed a deliberately broken decoder: its checks of the table no longer work." >&2
    exit 1
  fi
  echo "A deliberately broken decoder was caught: $(grep -m1 '^framing_fuzz:' build-fuzz-broken/fuzz.log)"
}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAVN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if ! fuzz_run build-fuzz build-fuzz/fuzz.log; then
  tail -n 40 build-fuzz/fuzz.log
  echo "The fuzz target failed; the input that did it is named above." >&2
  exit 1
fi
tail -n 1 build-fuzz/fuzz.log
fuzz_catches_broken_decoder

if [ -x tools/windows.sh ]; then
  echo "== Windows build under Wine"
  tools/windows.sh setup
  tools/windows.sh test
fi
