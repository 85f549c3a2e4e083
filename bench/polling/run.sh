#!/usr/bin/env bash
# Sustained polling at 115200 bit/s against the simulated meter: the whole
# program (program_poll) and then, for comparison, a plain libmodbus master
# (modbus_master_poll), each for SECONDS (default 30) at one read every
# INTERVAL seconds (default 0.05), each against a meter_sim of its own. The
# meter sends at the line's pace (9.1 ms for a whole reply at 115200 bit/s),
# as a real one does. A tick is kept when its read is decoded: at 0.012 s the
# master keeps every one. Prints a short report, then the console reader's
# (bench/reader_poll/run.sh, every 0.05 s, with a plain master run of its own
# to compare with).
#
#   bench/polling/run.sh [SECONDS [INTERVAL]]
#
# QAVN_BUILD names the build directory (default build); the needed targets
# are built there first, with QAVN_JOBS parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
interval=${2:-0.05}
build=${QAVN_BUILD:-build}

source tools/simulated_meter.sh
build_targets meter_sim modbus_master_poll program_poll

work=$(mktemp -d)
meter_pid=""
trap '[ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null; rm -rf "$work"' EXIT

echo "Polling for ${seconds} s every ${interval} s at 115200 bit/s, program first, then the plain master ..."
start_meter program "$work" --baud 115200
if ! program=$(QT_QPA_PLATFORM=offscreen "$build/bench/polling/program_poll" --device "$work/program" --baud 115200 \
  --interval "$interval" --seconds "$seconds" 2>"$work/program_poll.log"); then
  echo "The program's polling failed:" >&2
  cat "$work/program_poll.log" >&2
  exit 1
fi
stop_meter "$meter_pid"

start_meter master "$work" --baud 115200
master=$("$build/bench/modbus_master_poll/modbus_master_poll" --device "$work/master" --baud 115200 \
  --interval "$interval" --seconds "$seconds")
stop_meter "$meter_pid"
meter_pid=""

ticks=$(report_value ticks "$program")
decoded=$(report_value decoded "$program")
program_cpu=$(report_value cpu_us_per_decoded "$program")
rss_start=$(report_value rss_start_kb "$program")
rss_end=$(report_value rss_end_kb "$program")
master_cpu=$(report_value cpu_us_per_good "$master")

awk -v ticks="$ticks" -v decoded="$decoded" -v ignored="$(report_value ignored "$program")" \
    -v cpu="$program_cpu" -v rss0="$rss_start" -v rss1="$rss_end" \
    -v mticks="$(report_value ticks "$master")" -v mgood="$(report_value good "$master")" -v mcpu="$master_cpu" '
function verdict(ok) { return ok ? "goal met" : "GOAL MISSED" }
BEGIN {
  share = ticks > 0 ? 100 * decoded / ticks : 0
  growth = rss1 - rss0
  printf "program:        %d ticks, %d decoded (%.2f %%; goal >= 99 %%: %s), %d ignored\n", ticks, decoded, share, verdict(share >= 99), ignored
  printf "                %.1f us CPU per decoded reply\n", cpu
  printf "                resident memory %d kB at the start, %d kB at the end, growth %d kB (goal < 1024 kB: %s)\n", rss0, rss1, growth, verdict(growth < 1024)
  printf "libmodbus master: %d ticks, %d good (%.2f %%), %.1f us CPU per good reply\n", mticks, mgood, (mticks > 0 ? 100 * mgood / mticks : 0), mcpu
  printf "ratio:          the program spends %.1f times the CPU of the plain master per reply\n", (mcpu > 0 ? cpu / mcpu : 0)
}'

echo
echo "The console reader, polling every 0.05 s:"
bench/reader_poll/run.sh "$seconds"
