#!/usr/bin/env bash
# The publisher's CPU per scrape of /metrics: `qavn_meter publish` follows two
# simulated meters with all three sinks on (MQTT to a mosquitto started here,
# /metrics, line protocol to a file) every 0.05 s at 115200 bit/s, and its
# CPU (utime + stime from /proc) is taken over windows of SECONDS each, in
# turns: no scrapes (A), scrapes back to back as a plain client sends them
# (B), and as Prometheus sends them, asking for gzip (C). A scrape costs
# (window's CPU - A's CPU for as long) / scrapes, A being the rounds' own.
# ROUNDS rounds (default 3 x 5 s), interleaved so that the machine's noise
# falls on every kind alike.
#
#   bench/scrape/run.sh [SECONDS] [ROUNDS]
#
# QAVN_BUILD names the build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
rounds=${2:-3}
build=${QAVN_BUILD:-build}

source tools/simulated_meter.sh
build_targets meter_sim qavn_meter

work=$(mktemp -d)
meter_pid=""
broker_pid=""
publisher_pid=""
cleanup() {
  [ -n "$publisher_pid" ] && kill "$publisher_pid" 2>/dev/null
  [ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null
  [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now_us() { date +%s%6N; }

broker_port=$(free_port)
metrics_port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' "$broker_port" "$(id -un)" >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" 2>"$work/mosquitto.log" &
broker_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null && break
  sleep 0.05
done

start_meter meter "$work" --baud 115200 --slaves 1,2

"$build/app/reader/qavn_meter" publish --port "$work/meter" --baud 115200 --id 1,2 --interval 0.05 \
  --mqtt "mqtt://127.0.0.1:$broker_port" --prometheus "$metrics_port" --influx "$work/influx.lp" 2>"$work/publish.log" &
publisher_pid=$!

# Scrapes back to back for SECONDS, one connection each; prints how many were answered 200 with both meters.
scrape() {
  python3 - "$metrics_port" "$seconds" "$1" <<'EOF'
import socket, sys, time
port, seconds, kind = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
request = b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"
if kind == "prometheus":
    request += (b"Accept: application/openmetrics-text;version=1.0.0;q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\n"
                b"Accept-Encoding: gzip\r\nUser-Agent: Prometheus/2.42.0\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n")
request += b"\r\n"
answered, end = 0, time.monotonic() + seconds
while time.monotonic() < end:
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(request)
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
    head, _, body = answer.partition(b"\r\n\r\n")
    if head.startswith(b"HTTP/1.1 200") and (b"gzip" in head or body.count(b"qavn_meter_up{") == 2):
        answered += 1
print(answered)
EOF
}

# Until both meters are on the page.
for _ in $(seq 200); do
  body=$(exec 3<>"/dev/tcp/127.0.0.1/$metrics_port" && printf 'GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n' >&3 && cat <&3) || true
  [ "$(grep -c '^qavn_voltage_volts{' <<<"$body")" -ge 2 ] && break
  sleep 0.1
done
if [ "$(grep -c '^qavn_voltage_volts{' <<<"$body")" -lt 2 ]; then
  echo "The publisher did not show both meters:" >&2
  cat "$work/publish.log" >&2
  exit 1
fi

# One window of SECONDS; prints "CPU_US WALL_US SCRAPES".
window() {
  local cpu0 t0 n=0
  cpu0=$(cpu_us "$publisher_pid")
  t0=$(now_us)
  if [ "$1" = idle ]; then sleep "$seconds"; else n=$(scrape "$1"); fi
  echo "$(($(cpu_us "$publisher_pid") - cpu0)) $(($(now_us) - t0)) $n"
}

results=()
for round in $(seq "$rounds"); do
  read -r idle_cpu idle_wall _ < <(window idle)
  for kind in plain prometheus; do
    read -r cpu wall n < <(window "$kind")
    results+=("$kind $cpu $wall $n $idle_cpu $idle_wall")
  done
  echo "round $round done" >&2
done

printf '%s\n' "${results[@]}" | awk '
{
  # The idle rate of the same round, taken off for as long as the window ran.
  per = $4 > 0 ? ($2 - $5 * $3 / $6) / $4 : 0
  line[$1] = line[$1] sprintf(" %.0f", per)
  cpu[$1] += $2 - $5 * $3 / $6; n[$1] += $4; rate[$1] += $4 * 1000000 / $3; rounds[$1]++
}
END {
  for (k in n) {
    all = n[k] > 0 ? cpu[k] / n[k] : 0
    printf "%-10s %6.1f us CPU per scrape over %d scrapes (%.0f a second); by round:%s us; goal <= 1000 us: %s\n",
      k, all, n[k], rate[k] / rounds[k], line[k], (n[k] > 0 && all <= 1000 ? "met" : "MISSED")
  }
}'
