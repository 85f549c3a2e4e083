# Shell helpers for the scripts that start the simulated meter; source this file
# from the top of the source tree, with $build set to the build directory.
#
#   build_targets TARGET...       configures $build if needed and builds the
#                                 targets, QAVN_JOBS jobs at a time (default:
#                                 all cores); sets meter_sim
#   start_meter NAME DIR ARGS...  starts meter_sim --link DIR/NAME ARGS..., waits
#                                 (at most 10 s) for its ready line and sets
#                                 meter_pid; its log goes to DIR/NAME.log. ARGS
#                                 go to meter_sim as given (--baud, faults,
#                                 --no-pacing; it is paced unless told not to)
#   stop_meter PID                SIGTERM, then its exit status (0: clean stop)
#   report_value KEY TEXT         the value of a key=value line in TEXT
#   free_port                     a TCP port free on 127.0.0.1 now
#   cpu_us PID                    the CPU (user + system) PID has used, in us

build_targets() {
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  local log
  if ! log=$(cmake --build "$build" -j"${QAVN_JOBS:-$(nproc)}" --target "$@" 2>&1); then
    echo "$log" >&2
    echo "Building $* in $build failed." >&2
    return 1
  fi
  meter_sim=$build/tools/meter_sim/meter_sim
}

start_meter() {
  local name=$1 dir=$2
  shift 2
  exec {meter_out}< <(exec "$meter_sim" --link "$dir/$name" "$@" 2>"$dir/$name.log")
  meter_pid=$!
  local ready=""
  if ! read -r -t 10 ready <&"$meter_out" || [[ $ready != "ready $dir/$name" ]]; then
    echo "The simulated meter did not start:" >&2
    cat "$dir/$name.log" >&2
    return 1
  fi
}

stop_meter() {
  kill -TERM "$1" 2>/dev/null || return 1
  local status=0
  wait "$1" || status=$?
  return "$status"
}

report_value() {
  sed -n "s/^$1=//p" <<<"$2"
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
cpu_us() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000000 / tick }' "/proc/$1/stat"; }
