#!/usr/bin/env bash
# Checks that our C++ sources follow .clang-format; names each file that does
# not and says how many lines it would change.
#
#   tools/check_format.sh          check (exit 1 when a file is off)
#   tools/check_format.sh --fix    reformat those files in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: tools/check_format.sh [--fix]" >&2; exit 2 ;;
esac

mapfile -t sources < <(git ls-files -co --exclude-standard -- link messages registers control interfaces app tests tools bench |
  grep -E '\.(cpp|h)$')

if $fix; then
  clang-format -i "${sources[@]}"
  exit 0
fi

files=0
lines=0
for source in "${sources[@]}"; do
  changed=$(clang-format "$source" | diff "$source" - | grep -c '^<' || true)
  if ((changed > 0)); then
    echo "$source: $changed lines"
    files=$((files + 1))
    lines=$((lines + changed))
  fi
done
if ((files > 0)); then
  echo "$files files ($lines lines) do not follow .clang-format; tools/check_format.sh --fix reformats them." >&2
  exit 1
fi
echo "${#sources[@]} files follow .clang-format."
