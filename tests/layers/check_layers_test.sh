#!/usr/bin/env bash
# The layer check passes on a tree whose includes point down and names the
# file, line and layers of one that points up.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/link" "$tree/control"
printf '#include "link/a.h"\n#include <vector>\n' > "$tree/control/b.cpp"
printf '#pragma once\n' > "$tree/link/a.h"
"$check" "$tree" >/dev/null

printf '#pragma once\n#include "control/b.h"\n' > "$tree/link/a.h"
if message=$("$check" "$tree" 2>&1); then
    echo "an upward include passed the check" >&2
    exit 1
fi
grep -q 'link/a.h:2 includes upward: #include "control/b.h" (link/ may not use control/)' <<<"$message" ||
    { echo "unexpected message: $message" >&2; exit 1; }
echo "upward include named: $message"
