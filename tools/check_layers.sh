#!/usr/bin/env bash
# Fails on an include that points up the layers, and names it. From the
# bottom: interfaces/ <- link/ <- messages/ <- registers/ <- control/ <-
# app/; a file may include its own layer and those below it.
#
#   tools/check_layers.sh [ROOT]     (ROOT defaults to the project folder)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(interfaces link messages registers control app)

rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}

status=0
for layer in "${layers[@]}"; do
    [ -d "$root/$layer" ] || continue
    own=$(rank "$layer")
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
        r=$(rank "$target")
        if [ "$r" -gt "$own" ]; then
            echo "${file#"$root"/}:$line includes upward: $(sed -E 's/^[[:space:]]*//' <<<"$text") ($layer/ may not use $target/)" >&2
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/$layer" --include='*.h' --include='*.cpp' || true)
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
