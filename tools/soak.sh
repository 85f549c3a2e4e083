#!/usr/bin/env bash
# Soak run: the whole program polls the simulated meter every 0.05 s at
# 115200 bit/s for SECONDS (default 3600) while the meter, sending at the
# line's pace, spoils its replies in every way it knows, now and then several
# at once, and leaves a stretch of requests unanswered. The program's own
# response timeout should carry it over every missing reply; only if the
# line stays quiet well beyond that (the polling stopped) is it disconnected
# and connected again, as a user would, and counted in reconnects. Every
# table shown is checked against the meter's trace. Reports crashes, memory
# growth and counts; exits non-zero when the program or the meter crashed, a
# wrong table was shown, or the line went away. Whether the polling kept its
# pace (792 read requests a minute, 99 % of the whole replies sent decoded)
# is said, not enforced: on a shared machine it measures the load as much as
# the program.
#
#   tools/soak.sh [SECONDS]
#
# QAVN_BUILD names the build directory (default build); the needed targets
# are built there first, with QAVN_JOBS parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
build=${QAVN_BUILD:-build}
# Every n-th reply; primes, so that the faults also meet. Then three read
# requests in a row unanswered, early enough for the test command's minute.
faults=(--bad-crc 7 --exception 11 --short 13 --gaps 17 --extra 19 --silent 97
        --silent-from 200 --silent-count 3)
# Longer than those three requests' response timeouts (about 1 s each at
# 115200 bit/s) end to end, so that a reconnect means the polling stopped.
reconnect_after=5
least_requests_a_minute=792
least_decoded_percent=99

source tools/simulated_meter.sh
build_targets meter_sim program_poll

work=$(mktemp -d)
meter_pid=""
trap '[ -n "$meter_pid" ] && kill "$meter_pid" 2>/dev/null; rm -rf "$work"' EXIT

echo "Soaking for ${seconds} s: polls every 0.05 s at 115200 bit/s, meter faults ${faults[*]} ..."
# Paced: the meter writes at 115200 bit/s, 9.1 ms for a whole reply.
start_meter meter "$work" --baud 115200 --trace "$work/trace" "${faults[@]}"
status=0
report=$(QT_QPA_PLATFORM=offscreen "$build/bench/polling/program_poll" --device "$work/meter" --baud 115200 \
  --interval 0.05 --seconds "$seconds" --trace "$work/trace" --reconnect-after "$reconnect_after" \
  2>"$work/program.log") || status=$?
meter_status=0
stop_meter "$meter_pid" || meter_status=$?
meter_pid=""

failed=false
if (( status >= 128 )); then
  echo "CRASH: the program died of signal $((status - 128)); its last words:"
  tail -n 20 "$work/program.log"
  failed=true
elif (( status != 0 )); then
  echo "FAILED: the program stopped with status $status:"
  grep '^program_poll:' "$work/program.log" || tail -n 20 "$work/program.log"
  failed=true
fi
if (( meter_status != 0 )); then
  echo "CRASH: the simulated meter did not stop cleanly (status $meter_status); its log ends:"
  tail -n 20 "$work/meter.log"
  failed=true
fi

if [ -n "$report" ]; then
  replies=$(grep -c '^reply' "$work/trace" || true)
  damaged=$(grep '^reply' "$work/trace" | grep -cE '^reply [0-9]+ [^ ]*(bad-crc|exception|short|silent)' || true)
  unanswered=$(grep -cE '^reply [0-9]+ [^ ]*silent' "$work/trace" || true)
  decoded=$(report_value decoded "$report")
  rss0=$(report_value rss_start_kb "$report")
  rss1=$(report_value rss_end_kb "$report")
  wrong=$(report_value wrong "$report")
  echo "meter:    $replies read requests, $damaged of them answered damaged or not at all ($unanswered unanswered)"
  echo "program:  $(report_value ticks "$report") ticks, $decoded decoded," \
       "$(report_value ignored "$report") ignored, $(report_value reconnects "$report") reconnects," \
       "$wrong wrong tables shown"
  awk -v whole=$((replies - damaged)) -v decoded="$decoded" 'BEGIN {
    share = whole > 0 ? 100 * decoded / whole : 0
    printf "          %.1f %% of the %d whole replies sent decoded\n", share, whole }'
  echo "pace:     $(awk -v n="$replies" -v s="$seconds" 'BEGIN { printf "%.0f", 60 * n / s }') read requests a minute"
  echo "          $(report_value cpu_us_per_decoded "$report") us CPU per decoded reply"
  echo "memory:   $rss0 kB resident at the start, $rss1 kB at the end, growth $((rss1 - rss0)) kB"
  if ! awk -v n="$replies" -v s="$seconds" -v least="$least_requests_a_minute" 'BEGIN { exit !(60 * n / s >= least) }'; then
    echo "pace goal not met: fewer than $least_requests_a_minute read requests a minute (load: $(cut -d' ' -f1 /proc/loadavg))"
  fi
  if ! awk -v whole=$((replies - damaged)) -v decoded="$decoded" -v least="$least_decoded_percent" \
      'BEGIN { exit !(whole > 0 && 100 * decoded >= least * whole) }'; then
    echo "decoded goal not met: under $least_decoded_percent % of the whole replies sent (load: $(cut -d' ' -f1 /proc/loadavg))"
  fi
  if [ "$wrong" != 0 ]; then
    echo "WRONG TABLES: $wrong shown that no whole reply carried"
    failed=true
  fi
elif ! $failed; then
  echo "FAILED: the program reported nothing"
  failed=true
fi
if $failed; then exit 1; fi
echo "No crash, no wrong table."
