#!/bin/bash
# Polls a simulated meter briefly and checks the report's keys and counts.
# Usage: smoke_test.sh METER_SIM MODBUS_MASTER_POLL
set -euo pipefail
sim=$1
poll=$2
dir=$(mktemp -d)
exec 3< <(exec "$sim" --link "$dir/meter" --baud 115200 --freeze 2>"$dir/sim.log")
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

read -r -t 5 ready <&3 || { echo "meter_sim did not get ready:"; cat "$dir/sim.log"; exit 1; }
[[ $ready == "ready $dir/meter" ]] || { echo "unexpected first line: $ready"; exit 1; }

report=$("$poll" --device "$dir/meter" --baud 115200 --interval 0.02 --seconds 0.3)
echo "$report"
value() { sed -n "s/^$1=//p" <<<"$report"; }
ticks=$(value ticks)
good=$(value good)
[[ $ticks -ge 5 && $ticks -le 16 ]] || { echo "ticks=$ticks, expected about 15 (fewer when reads run late)"; exit 1; }
[[ $good -eq $ticks && $(value failed) -eq 0 ]] || { echo "every read should succeed"; exit 1; }
[[ $(value cpu_us_per_good) =~ ^[0-9]+\.[0-9]$ ]] || { echo "cpu_us_per_good is not a number"; exit 1; }
[[ $(value max_rss_kb) -gt 0 ]] || { echo "max_rss_kb missing"; exit 1; }

# Reads slower than the interval: the run still ends by the wall clock (each
# read at 115200 bit/s takes about 10 ms, so 0.3 s holds some thirty, not the
# 3000 ticks that 0.3 s at 0.0001 s would schedule), and each good reading is
# a line on standard output with the report on standard error.
lines=$("$poll" --device "$dir/meter" --baud 115200 --interval 0.0001 --seconds 0.3 --jsonl 2>"$dir/report" | wc -l)
report=$(cat "$dir/report")
echo "$report"
ticks=$(value ticks)
[[ $ticks -ge 1 && $ticks -le 100 ]] || { echo "ticks=$ticks, expected some thirty within 0.3 s of wall time"; exit 1; }
[[ $lines -eq $(value good) ]] || { echo "$lines lines for $(value good) good readings"; exit 1; }
