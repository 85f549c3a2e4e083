#!/usr/bin/env bash
# Several meters and network lines, measured with the console reader:
#
# 1. Rounds of three meters on the paced simulated line at 115200 bit/s, back
#    to back, against what the wire allows: each reading is a request of 8
#    bytes and a reply of 105, 113 bytes of 10 bits, 9.8 ms. The simulated
#    meter answers a whole, checked request at once, and it gets the request
#    at once (a pseudo-terminal has no pace), so its own floor is the 9.1 ms
#    of the reply; the reader adds the frame gap after each answer (0.3 ms)
#    and its turn-round. Run twice: the readings to a file, which the reader
#    puts on the disk (fsync) before the next request, then to a pipe.
# 2. Meters on the loopback over Modbus TCP, as fast as they answer: the
#    reader's readings per second and CPU per reading against a bare libmodbus
#    TCP master (modbus_master_poll --modbus-tcp) on the same simulated meter,
#    A/B interleaved twice, each with a meter of its own. The reader, whose
#    shortest interval is 0.01 s, reads rounds of 20 meters to a counted pipe;
#    the master, which decodes nothing, reads one and writes each reading's
#    raw registers as a JSON line into a pipe counted the same way.
#
#   bench/meter_rounds/run.sh [SECONDS]     (default 10 per run)
#
# Measured on the 2-core machine, three A/B pairs of 10-s runs interleaved
# with the build before (QAVN_READER and QAVN_METER_SIM), load 2-4:
# - rounds to a pipe 89.2, 93.9 and 95.3 % of the wire (10.29-11.00 ms a
#   reading) against 74.7-78.9 % (12.44-13.12 ms) before: the meter answers a
#   whole request at once instead of after 1.75 ms, and the reader rests the
#   frame gap to the microsecond, no longer a whole millisecond; a pseudo-
#   terminal does not pace the request, so over 100 % is possible. To a file
#   72-80 % against 61-77 %: each reading's fsync, 1-10 ms on this disk.
#   Under strace, between the reply's last byte and the next request: the gap
#   (0.30 ms asked, 0.38-0.44 taken), 75 us of decoding and JSON, the write.
# - TCP, reader/libmodbus CPU a reading 0.73-1.86x against 0.87-1.59x before:
#   no difference the noise lets through (the same build took 24-56 us a
#   reading from one run to the next, libmodbus 28-42 us). perf: half of the
#   reader's CPU is the system's task switches on its send (waking the meter)
#   and on its write of 9 kB of JSON (waking the reader of the pipe), a fifth
#   the JSON. jsonl is kept: it is what a watch to a pipe writes, and CSV of
#   several meters goes to files put on the disk one reading at a time. The
#   reader now makes 6 system calls a reading, its output's write among them
#   (7 before), libmodbus 8.
#
# QAVN_BUILD names the build directory (default build); the needed targets
# are built there first, with QAVN_JOBS parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
build=${QAVN_BUILD:-build}
# QAVN_READER and QAVN_METER_SIM name another build of the reader and of the
# simulated meter to measure, for an A/B of two builds.
reader=${QAVN_READER:-$build/app/reader/qavn_meter}

source tools/simulated_meter.sh
build_targets meter_sim modbus_master_poll qavn_meter
meter_sim=${QAVN_METER_SIM:-$meter_sim}

work=$(mktemp -d)
meter_pid=""
trap '[ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null; rm -rf "$work"' EXIT

# Starts meter_sim with ARGS on a free loopback port; sets meter_pid and meter_at.
start_tcp_meter() {
  exec {tcp_out}< <(exec "$meter_sim" "$@" 2>"$work/tcp_meter.log")
  meter_pid=$!
  local ready=""
  read -r -t 10 ready <&"$tcp_out" || { cat "$work/tcp_meter.log" >&2; return 1; }
  meter_at=${ready#ready }
}

# Runs a command with its output to files and prints its CPU seconds (user +
# system), from the `times` of a subshell whose only child it is.
cpu_of() {
  local out=$1 err=$2
  shift 2
  ( "$@" >"$out" 2>"$err"; times ) | tail -n 1 | awk '{
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, "m"); sub("s", "", t[2]); total += t[1] * 60 + t[2] }
    printf "%.3f", total }'
}

# Counts the readings of jsonl lines: each meter's summary at the end is none.
count_readings() { grep -c '"registers"' || true; }

# A pipe at $work/pipe whose readings are counted into $work/count; sets counter.
open_counted_pipe() {
  rm -f "$work/pipe"
  mkfifo "$work/pipe"
  count_readings <"$work/pipe" >"$work/count" &
  counter=$!
}

wire_share() {
  awk -v n="$1" -v s="$seconds" -v to="$2" 'BEGIN {
    wire_ms = 113 * 10 * 1000 / 115200
    rate = n / s
    printf "   to %s: %d readings in %d s: %.1f a second, %.2f ms each; the wire allows %.1f (%.2f ms each): %.1f %%\n",
           to, n, s, rate, 1000 / rate, 1000 / wire_ms, wire_ms, 100 * rate * wire_ms / 1000 }'
}

echo "1. Three meters, paced line at 115200 bit/s, rounds back to back for ${seconds} s ..."
rounds=("$reader" watch --port "$work/rounds" --baud 115200 --id 1-3 --interval 0.01 --duration "$seconds"
  --format jsonl)
start_meter rounds "$work" --baud 115200 --slaves 1,2,3
"${rounds[@]}" >"$work/rounds.jsonl" 2>"$work/reader_rounds.log"
wire_share "$(count_readings <"$work/rounds.jsonl")" "a file"
open_counted_pipe
"${rounds[@]}" >"$work/pipe" 2>"$work/reader_rounds_pipe.log"
wait "$counter"
wire_share "$(cat "$work/count")" "a pipe"
stop_meter "$meter_pid" >/dev/null || true
meter_pid=""

echo "2. Meters over Modbus TCP on the loopback, ${seconds} s a run, reader and libmodbus interleaved ..."
for run in 1 2; do
  start_tcp_meter --modbus-tcp 127.0.0.1:0 --freeze --slaves "$(seq -s, 1 20)"
  open_counted_pipe
  reader_cpu=$(cpu_of "$work/pipe" "$work/tcp.log" \
    "$reader" watch --port "$meter_at" --id 1-20 --interval 0.01 --duration "$seconds" --format jsonl)
  wait "$counter"
  stop_meter "$meter_pid" >/dev/null || true
  reader_n=$(cat "$work/count")

  start_tcp_meter --modbus-tcp 127.0.0.1:0 --freeze
  open_counted_pipe
  "$build/bench/modbus_master_poll/modbus_master_poll" --modbus-tcp "${meter_at#modbus-tcp://}" \
    --interval 0.0001 --seconds "$seconds" --jsonl >"$work/pipe" 2>"$work/master.txt"
  wait "$counter"
  master=$(cat "$work/master.txt")
  stop_meter "$meter_pid" >/dev/null || true
  meter_pid=""
  awk -v n="$reader_n" -v cpu="$reader_cpu" -v s="$seconds" -v run="$run" \
      -v mgood="$(report_value good "$master")" -v mcpu="$(report_value cpu_us_per_good "$master")" 'BEGIN {
    rcpu = n > 0 ? cpu * 1e6 / n : 0
    printf "   run %d: reader %.0f readings/s, %.1f us CPU each; libmodbus %.0f/s, %.1f us each; reader/libmodbus CPU %.2fx\n",
           run, (n / s), rcpu, (mgood / s), mcpu, (mcpu > 0 ? rcpu / mcpu : 0) }'
done
