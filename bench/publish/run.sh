#!/usr/bin/env bash
# CPU per reading of `qavn_meter publish` with all three sinks on (MQTT to a
# mosquitto started here, /metrics scraped once a second, line protocol to a
# file), against `watch` writing its CSV to /dev/null (no disk sync to weigh
# on either side), on the same simulated meter at 115200 bit/s every 0.05 s.
# The two run in turns (A/B, ROUNDS times SECONDS each, default 3 x 10) so
# that the shared machine's noise falls on both alike.
#
#   bench/publish/run.sh [SECONDS] [ROUNDS]
#
# QAVN_BUILD names the build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
rounds=${2:-3}
interval=0.05
build=${QAVN_BUILD:-build}

source tools/simulated_meter.sh
build_targets meter_sim qavn_meter

work=$(mktemp -d)
meter_pid=""
broker_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null
  [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT


broker_port=$(free_port)
metrics_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' "$broker_port" "$(id -un)" >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" 2>"$work/mosquitto.log" &
broker_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null && break
  sleep 0.05
done

start_meter meter "$work" --baud 115200

# One run of SECONDS; prints "CPU_US READINGS".
measure() {
  local kind=$1 out="$work/$1.out"
  : >"$out"
  if [ "$kind" = watch ]; then
    QAVN_LANG=en "$build/app/reader/qavn_meter" watch --port "$work/meter" --baud 115200 --interval "$interval" \
      --format csv --output /dev/null 2>"$work/watch.err" &
  else
    "$build/app/reader/qavn_meter" publish --port "$work/meter" --baud 115200 --interval "$interval" \
      --mqtt "mqtt://127.0.0.1:$broker_port" --prometheus "$metrics_port" --influx "$out" 2>/dev/null &
  fi
  run_pid=$!
  local end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    [ "$kind" = publish ] && { exec 3<>"/dev/tcp/127.0.0.1/$metrics_port" &&
      printf 'GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n' >&3 && cat <&3 >/dev/null; exec 3<&-; } 2>/dev/null
    sleep 1
  done
  local cpu
  cpu=$(cpu_us "$run_pid")
  kill -TERM "$run_pid"
  wait "$run_pid" || true
  run_pid=""
  local n
  if [ "$kind" = watch ]; then
    n=$(sed -n 's/^Readings: *\([0-9]*\),.*/\1/p' "$work/watch.err")  # its summary: "Readings:      N, G gaps"
  else
    n=$(grep -c . "$out" || true)  # the influx file: one line per reading
  fi
  echo "$cpu ${n:-0}"
}

total_watch_cpu=0 total_watch_n=0 total_pub_cpu=0 total_pub_n=0
for round in $(seq "$rounds"); do
  read -r wcpu wn < <(measure watch)
  total_watch_cpu=$((total_watch_cpu + wcpu)) total_watch_n=$((total_watch_n + wn))
  read -r pcpu pn < <(measure publish)
  total_pub_cpu=$((total_pub_cpu + pcpu)) total_pub_n=$((total_pub_n + pn))
  awk -v r="$round" -v wc="$wcpu" -v wn="$wn" -v pc="$pcpu" -v pn="$pn" 'BEGIN {
    w = wn > 0 ? wc / wn : 0; p = pn > 0 ? pc / pn : 0
    printf "round %d: watch %.1f us (%d readings), publish %.1f us (%d readings), ratio %.2f\n", r, w, wn, p, pn, (w > 0 ? p / w : 0)
  }'
done

awk -v wc="$total_watch_cpu" -v wn="$total_watch_n" -v pc="$total_pub_cpu" -v pn="$total_pub_n" 'BEGIN {
  w = wn > 0 ? wc / wn : 0; p = pn > 0 ? pc / pn : 0
  printf "watch to /dev/null:  %.1f us CPU per reading (%d readings)\n", w, wn
  printf "publish, all sinks:  %.1f us CPU per reading (%d readings)\n", p, pn
  printf "ratio:               %.2f (goal <= 1.3: %s)\n", (w > 0 ? p / w : 0), (w > 0 && p <= 1.3 * w ? "goal met" : "GOAL MISSED")
}'
