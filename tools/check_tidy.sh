#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: bugprone-* and performance-*) over the core,
# link/ messages/ registers/ control/, with the compile commands of a configured build
# directory (default build, as `cmake --preset dev` makes it). Exits non-zero
# on any finding.
#
#   tools/check_tidy.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if [ ! -f "$build/compile_commands.json" ]; then
  echo "No $build/compile_commands.json: configure first, e.g. cmake --preset dev" >&2
  exit 2
fi

mapfile -t sources < <(git ls-files -co --exclude-standard -- link messages registers control | grep -E '\.cpp$')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${sources[@]}" | xargs -P"$(nproc)" -n1 clang-tidy -p "$build" --quiet >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sort -u >&2 || cat "$log" >&2
  echo "clang-tidy found the above in the core; fix them (or, if a check is noise here, turn it off in .clang-tidy with the reason)." >&2
  exit 1
fi
echo "clang-tidy: ${#sources[@]} core files clean."
