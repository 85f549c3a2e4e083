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

echo "== fuzzing the framing and decoding (a fixed number of runs)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAVN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$jobs" --target framing_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$corpus.log"' EXIT
if ! build-fuzz/tests/fuzz/framing_fuzz -runs="${QAVN_FUZZ_RUNS:-15000}" -seed=1 "$corpus" > "$corpus.log" 2>&1; then
  tail -n 40 "$corpus.log"
  echo "The fuzz target failed; the input that did it is named above." >&2
  exit 1
fi
tail -n 1 "$corpus.log"

if [ -x tools/windows.sh ]; then
  echo "== Windows build under Wine"
  tools/windows.sh setup
  tools/windows.sh test
fi
