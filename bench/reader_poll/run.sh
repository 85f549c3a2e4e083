#!/usr/bin/env bash
# The console reader polling the simulated meter at 115200 bit/s every 0.05 s
# for SECONDS (default 30), then, for comparison, the plain libmodbus master
# (modbus_master_poll) at the same rate, each against a meter_sim of its own.
# Reports CPU per decoded reply for both, their ratio, and the reader's
# resident memory growth from its first second to its end.
#
#   bench/reader_poll/run.sh [SECONDS]
#
# QAVN_BUILD names the build directory (default build); the needed targets
# are built there first, with QAVN_JOBS parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
interval=0.05
build=${QAVN_BUILD:-build}

source tools/simulated_meter.sh
build_targets meter_sim modbus_master_poll qavn_meter

work=$(mktemp -d)
meter_pid=""
reader_pid=""
trap '[ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null; [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null; rm -rf "$work"' EXIT

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# User plus system CPU time of a running process, in microseconds.

echo "Polling for ${seconds} s every ${interval} s at 115200 bit/s, the reader first, then the plain master ..."
start_meter reader "$work" --baud 115200
"$build/app/reader/qavn_meter" watch --port "$work/reader" --baud 115200 --interval "$interval" --format csv \
  >"$work/readings.csv" 2>"$work/reader_stderr.log" &
reader_pid=$!
sleep 1
rss_start=$(rss_kb "$reader_pid")
cpu_start=$(cpu_us "$reader_pid")
lines_start=$(wc -l <"$work/readings.csv")
sleep "$((seconds - 1))"
rss_end=$(rss_kb "$reader_pid")
reader_cpu=$(cpu_us "$reader_pid")
lines_end=$(wc -l <"$work/readings.csv")
kill -INT "$reader_pid"
wait "$reader_pid" || { echo "The reader failed:" >&2; cat "$work/reader_stderr.log" >&2; exit 1; }
reader_pid=""
stop_meter "$meter_pid"
# Every line but the header is one decoded reply.
decoded=$(($(wc -l <"$work/readings.csv") - 1))
# The reader's count of readings; the run's summary lines follow it.
summary=$(grep -m 1 ' unanswered, ' "$work/reader_stderr.log" || true)

start_meter master "$work" --baud 115200
master=$("$build/bench/modbus_master_poll/modbus_master_poll" --device "$work/master" --baud 115200 \
  --interval "$interval" --seconds "$seconds")
stop_meter "$meter_pid"
meter_pid=""

awk -v decoded="$decoded" -v cpu="$reader_cpu" -v steady_cpu="$((reader_cpu - cpu_start))" \
    -v steady_replies="$((lines_end - lines_start))" -v rss0="$rss_start" -v rss1="$rss_end" -v summary="$summary" \
    -v mticks="$(report_value ticks "$master")" -v mgood="$(report_value good "$master")" \
    -v mcpu="$(report_value cpu_us_per_good "$master")" '
function verdict(ok) { return ok ? "goal met" : "GOAL MISSED" }
BEGIN {
  per = decoded > 0 ? cpu / decoded : 0
  growth = rss1 - rss0
  printf "reader:           %s\n", summary
  printf "                  %.1f us CPU per decoded reply (%d replies), start-up included\n", per, decoded
  printf "                  %.1f us CPU per decoded reply from the first second on (%d replies)\n", (steady_replies > 0 ? steady_cpu / steady_replies : 0), steady_replies
  printf "                  resident memory %d kB after 1 s, %d kB at the end, growth %d kB (goal < 256 kB: %s)\n", rss0, rss1, growth, verdict(growth < 256)
  printf "libmodbus master: %d ticks, %d good, %.1f us CPU per good reply\n", mticks, mgood, mcpu
  printf "ratio:            the reader spends %.2f times the CPU of the plain master per reply (goal <= 1: %s)\n", (mcpu > 0 ? per / mcpu : 0), verdict(mcpu > 0 && per <= mcpu)
}'
