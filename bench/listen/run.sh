#!/usr/bin/env bash
# qavn_meter listen on a relayed line (bus_relay) while a plain libmodbus master (modbus_master_poll) reads the
# simulated meter back to back at 115200 bit/s for SECONDS (default 20); then, for comparison, qavn_meter watch
# polling a meter of its own at its shortest interval (0.01 s) for as long. Reports the share of the master's good
# replies that listen decoded, CPU per decoded reply of both, and their ratio.
#
#   bench/listen/run.sh [SECONDS]
#
# QAVN_BUILD names the build directory (default build); the needed targets are built there first, with QAVN_JOBS
# parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=${QAVN_BUILD:-build}

source tools/simulated_meter.sh
build_targets meter_sim bus_relay modbus_master_poll qavn_meter
reader=$build/app/reader/qavn_meter

work=$(mktemp -d)
meter_pid=""
relay_pid=""
listen_pid=""
reader_pid=""
cleanup() {
  [ "$BASHPID" = "$$" ] || return 0  # not in a command substitution's subshell
  for pid in "$listen_pid" "$reader_pid" "$meter_pid" "$relay_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# User plus system CPU time of a running process, in microseconds.
# Waits (at most 10 s) for a line holding TEXT in FILE.
wait_for() {
  for _ in $(seq 100); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "Nothing said \"$2\" in $1:" >&2
  cat "$1" >&2
  return 1
}

echo "A libmodbus master reading every 0.01 s (back to back) for ${seconds} s at 115200 bit/s, and listen hearing it ..."
# The relay lives while its standard input is open.
"$build/tools/bus_relay/bus_relay" --master "$work/master" --meter "$work/meter" --listener "$work/listener" \
  < <(sleep $((seconds + 120))) >"$work/relay.out" 2>"$work/relay.log" &
relay_pid=$!
wait_for "$work/relay.out" ready
"$meter_sim" --device "$work/meter" --baud 115200 >"$work/meter.out" 2>"$work/meter.log" &
meter_pid=$!
wait_for "$work/meter.out" ready
"$reader" listen --port "$work/listener" --baud 115200 --id 1 --format csv >"$work/listened.csv" \
  2>"$work/listen.log" &
listen_pid=$!
wait_for "$work/listen.log" .
master=$("$build/bench/modbus_master_poll/modbus_master_poll" --device "$work/master" --baud 115200 \
  --interval 0.01 --seconds "$seconds" 2>"$work/master.log") || { echo "The master failed:" >&2; cat "$work/master.log" >&2; exit 1; }
listen_cpu=$(cpu_us "$listen_pid")
kill -INT "$listen_pid"
wait "$listen_pid" || { echo "listen failed:" >&2; cat "$work/listen.log" >&2; exit 1; }
listen_pid=""
stop_meter "$meter_pid" || true
meter_pid=""
kill "$relay_pid"
wait "$relay_pid" || true
relay_pid=""
listened=$(($(wc -l <"$work/listened.csv") - 1))
wrote=$(sed -n 's/^listener wrote //p' "$work/relay.out" | tail -n 1)
tally=$(grep -m 1 '^Heard ' "$work/listen.log" || true)

echo "qavn_meter watch polling a meter of its own every 0.01 s for ${seconds} s ..."
start_meter direct "$work" --baud 115200
"$reader" watch --port "$work/direct" --baud 115200 --interval 0.01 --format csv >"$work/watched.csv" \
  2>"$work/watch.log" &
reader_pid=$!
sleep "$seconds"
watch_cpu=$(cpu_us "$reader_pid")
kill -INT "$reader_pid"
wait "$reader_pid" || { echo "watch failed:" >&2; cat "$work/watch.log" >&2; exit 1; }
reader_pid=""
stop_meter "$meter_pid" || true
meter_pid=""
watched=$(($(wc -l <"$work/watched.csv") - 1))

awk -v listened="$listened" -v lcpu="$listen_cpu" -v watched="$watched" -v wcpu="$watch_cpu" -v wrote="$wrote" \
    -v good="$(report_value good "$master")" -v tally="$tally" '
function verdict(ok) { return ok ? "goal met" : "GOAL MISSED" }
BEGIN {
  share = good > 0 ? 100 * listened / good : 0
  lper = listened > 0 ? lcpu / listened : 0
  wper = watched > 0 ? wcpu / watched : 0
  printf "listen:  %s\n", tally
  printf "         decoded %d of the master'"'"'s %d good replies: %.2f %% (goal >= 99 %%: %s)\n", listened, good, share, verdict(share >= 99)
  printf "         %.1f us CPU per decoded reply, start-up included; wrote %s bytes to the line (goal 0: %s)\n", lper, wrote, verdict(wrote == "0")
  printf "watch:   %d replies, %.1f us CPU per decoded reply\n", watched, wper
  printf "ratio:   listen spends %.2f times the CPU of watch per decoded reply (goal <= 1: %s)\n", (wper > 0 ? lper / wper : 0), verdict(wper > 0 && lper <= wper)
}'
