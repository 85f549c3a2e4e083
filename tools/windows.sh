#!/usr/bin/env bash
# The Windows program: cross-built with MinGW-w64 into one static .exe and
# tested under Wine.
#
#   tools/windows.sh setup   installs the Debian packages below that are missing
#   tools/windows.sh build   builds the release .exe into dist/windows/
#   tools/windows.sh build-reader
#                            builds the release qavn_meter.exe into dist/windows/
#   tools/windows.sh reader  builds qavn_meter.exe and checks it under Wine
#                            against the simulated meter
#   tools/windows.sh test    runs core_tests.exe and win32_tests.exe under Wine
#                            (win32_tests at 96 and at 144 DPI, its language
#                            test under a Chinese and an English locale), then the
#                            end-to-end test: the .exe under Wine in Xvfb,
#                            talking on COMn to the simulated meter
#   tools/windows.sh screenshots
#                            pictures of the window with a read table at 96 and
#                            144 DPI: docs/windows-96dpi.png, docs/windows-144dpi.png,
#                            and of the trend window with an hour of readings at
#                            96 DPI: docs/windows-trend.png
#
# The throw-away Wine prefix gets a Chinese font (Noto Sans Mono CJK SC, which
# draws Latin, Chinese, "℃" and "Ω"), as a Chinese Windows has one, under the
# name of a Chinese Windows' interface face, so that the programs choose it
# whatever other fonts the machine has.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  g++-mingw-w64-x86-64 googletest
  wine wine64 xvfb xauth
  libmodbus-dev libcli11-dev fonts-noto-cjk python3
  zip unzip
)
chinese_font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
# Its half-width spaces leave the interval box room between "每隔" and "秒"
# (the proportional Noto Sans CJK SC's are less than half as wide).
chinese_face="Noto Sans Mono CJK SC"

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-win
gtest_src=/usr/src/googletest
gtest_prefix=$build/googletest
jobs=2
exe_name=qavn_meter_host.exe

setup() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# GoogleTest from Debian's sources, built once for MinGW.
googletest() {
  [ -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
  cmake -G Ninja -S "$gtest_src" -B "$build/googletest-build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  cmake --build "$build/googletest-build" -j"$jobs" --target install >/dev/null
}

# The windows preset (build-win, the MinGW toolchain) and where GoogleTest is.
configure() {
  googletest
  (cd "$root" && cmake --preset windows -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null)
}

build_release() {
  configure
  cmake --build "$build" -j"$jobs" --target qavn_meter_host
  mkdir -p "$root/dist/windows"
  x86_64-w64-mingw32-strip -o "$root/dist/windows/$exe_name" "$build/app/win32/$exe_name"
  echo "built $root/dist/windows/$exe_name"
}

build_reader() {
  configure
  cmake --build "$build" -j"$jobs" --target qavn_meter
  mkdir -p "$root/dist/windows"
  x86_64-w64-mingw32-strip -o "$root/dist/windows/qavn_meter.exe" "$build/app/reader/qavn_meter.exe"
  echo "built $root/dist/windows/qavn_meter.exe"
}

# --- test --------------------------------------------------------------------

passed=0
failed=0
work=
xvfb_pid=
sim_pid=
app_pid=
pair_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$pair_pid" ] && kill "$pair_pid" 2>/dev/null
  if [ -n "$work" ]; then
    WINEPREFIX=$work/prefix timeout 20 wineserver -k 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$work" ] && rm -rf "$work"
  return 0
}

# Z:\path\to\file for a file of this machine.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Adds a gtest run's counts from its closing lines.
count_gtest() {
  local log=$1 ok bad
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -n 1)
  bad=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
  [ -n "$ok$bad" ] || failed=$((failed + 1))  # it did not even finish
}

run_gtest() {
  local name=$1 log=$work/$1${3:-}.log
  echo "== $name under Wine${3:+ at $3}"
  timeout 600 wine "$build/tests/${2}$name.exe" >"$log" 2>&1 || true
  grep -E '^\[  (FAILED|PASSED) ' "$log" || tail -n 20 "$log"
  count_gtest "$log"
}

# Counts the driver's PASS / FAIL lines.
drive() {
  local log=$work/driver.log
  timeout 120 wine "$build/tests/win32/e2e_driver.exe" "$@" >"$log" 2>>"$work/wine.log" || true
  cat "$log"
  passed=$((passed + $(grep -c '^PASS ' "$log" || true)))
  failed=$((failed + $(grep -c '^FAIL ' "$log" || true)))
}

check() {
  if [ "$1" = ok ]; then
    echo "PASS $2"
    passed=$((passed + 1))
  else
    echo "FAIL $2"
    failed=$((failed + 1))
  fi
}

start_program() {
  wine "$build/app/win32/$exe_name" >>"$work/wine.log" 2>&1 &
  app_pid=$!
}

# Waits for the program to end after its window was closed; checks exit code 0.
program_ended() {
  local deadline=$((SECONDS + 30)) code=
  while kill -0 "$app_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
  if kill -0 "$app_pid" 2>/dev/null; then
    check fail "closing the window ends the program"
  else
    wait "$app_pid" && code=0 || code=$?
    [ "$code" = 0 ] && check ok "closing the window ends the program with exit code 0" ||
      check fail "closing the window ends the program with exit code 0 (got $code)"
  fi
  app_pid=
}

end_to_end() {
  echo "== end to end: the .exe under Wine in Xvfb, on COM$com with the simulated meter"
  local trace=$work/trace deadline=$((SECONDS + 20))
  "$work/meter_sim" --link "$WINEPREFIX/dosdevices/com$com" --freeze --trace "$trace" \
    >"$work/sim.out" 2>"$work/sim.log" &
  sim_pid=$!
  until grep -q '^ready ' "$work/sim.out" || ((SECONDS > deadline)); do sleep 0.1; done
  if ! grep -q '^ready ' "$work/sim.out"; then
    check fail "the simulated meter starts"
    cat "$work/sim.log"
    return
  fi

  start_program
  drive session "$(windows_path "$trace")" "$com"
  drive close
  program_ended

  # What the registry keeps after the program has ended.
  local stored
  stored=$(timeout 60 wine reg query 'HKCU\Software\QAVN_30517' 2>>"$work/wine.log" | tr -d '\r')
  grep -Eq 'Modbus_com +REG_SZ +'"$((com - 1))"'$' <<<"$stored" && grep -Eq 'Modbus_id +REG_SZ +0$' <<<"$stored" &&
    check ok "the registry keeps Modbus_com $((com - 1)) and Modbus_id 0 as strings" ||
    { check fail "the registry keeps Modbus_com $((com - 1)) and Modbus_id 0 as strings"; echo "$stored"; }

  start_program
  drive restored "$com"
  drive close
  program_ended
}

# The screen's DPI for the Wine programs started from now on.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$work/wine.log" 2>&1
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >>"$work/wine.log" 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  relink_fonts
}

# Wine's interface fonts have no Chinese; link them to the Chinese font, as
# Windows links its own interface fonts. The Chinese face also stands in for
# Microsoft YaHei UI, the face the programs look for first: otherwise they
# take the first face that covers their texts, which may be WenQuanYi Zen Hei,
# whose small sizes Wine draws unreadably (its font asks for them unsmoothed).
link_fonts() {
  local face
  for face in Tahoma "Microsoft Sans Serif" "Segoe UI"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
      /t REG_MULTI_SZ /d "$(basename "$chinese_font"),$chinese_face" /f >>"$work/wine.log" 2>&1
  done
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Microsoft YaHei UI" /d "$chinese_face" /f \
    >>"$work/wine.log" 2>&1
}

# Wine writes the interface fonts' links anew in the first program it runs
# under another locale (code page) or DPI than before: one harmless program
# under the new settings first, then the links are laid again. Call it with
# the environment of the runs that follow.
relink_fonts() {
  wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels >>"$work/wine.log" 2>&1 || true
  link_fonts
}

# Xvfb, the Wine prefix with the Chinese font, and the Windows build of $@.
prepare() {
  trap cleanup EXIT
  work=$(mktemp -d /tmp/qavn-windows.XXXXXX)
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

  # Wine's desktop process starts with the first Wine program and keeps its
  # display, so the X server comes first. Room for the window at 144 DPI.
  Xvfb -displayfd 3 -screen 0 1400x1450x24 3>"$work/display" >>"$work/wine.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$((SECONDS + 20))
  until [ -s "$work/display" ] || ((SECONDS > deadline)); do sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")

  # The Wine prefix comes up while the code compiles.
  (timeout 180 wineboot -i && timeout 120 wineserver -w) >>"$work/wine.log" 2>&1 &
  local boot=$!

  configure
  cmake --build "$build" -j"$jobs" --target "$@"
  g++ -std=c++20 -O1 -o "$work/meter_sim" "$root"/tools/meter_sim/*.cpp $(pkg-config --cflags --libs libmodbus)

  wait "$boot" || { echo "the Wine prefix did not come up"; cat "$work/wine.log"; exit 1; }
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  ln -sf "$chinese_font" "$WINEPREFIX/drive_c/windows/Fonts/"
  relink_fonts
  # No window manager in Xvfb: unmanaged windows close without waiting for one.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$work/wine.log" 2>&1

  # The first COM number from 9 on that Wine has not given to a device.
  com=9
  while [ -e "$WINEPREFIX/dosdevices/com$com" ] && ((com < 20)); do com=$((com + 1)); done
}

# A null-modem cable between two free COM ports, for the COM port's contract
# and lost-device tests; Wine hands QAVN_COM_PAIR and QAVN_COM_UNPLUG on to
# the Windows programs.
lay_com_pair() {
  local a=$((com + 1)) b=$((com + 2)) deadline=$((SECONDS + 10))
  python3 "$root/tools/com_pair.py" "$WINEPREFIX/dosdevices/com$a" "$WINEPREFIX/dosdevices/com$b" "$work/unplug" \
    >"$work/pair.out" 2>&1 &
  pair_pid=$!
  until grep -q '^ready' "$work/pair.out" || ((SECONDS > deadline)); do sleep 0.1; done
  grep -q '^ready' "$work/pair.out" || { echo "the COM pair did not come up"; cat "$work/pair.out"; }
  export QAVN_COM_PAIR=$a,$b
  # A test unplugs the first end by making this file, and plugs it back by removing it.
  QAVN_COM_UNPLUG=$(windows_path "$work/unplug")
  export QAVN_COM_UNPLUG
}

test_all() {
  prepare core_tests win32_tests e2e_driver qavn_meter_host
  lay_com_pair

  run_gtest core_tests ""
  run_gtest win32_tests win32/
  set_dpi 144
  QAVN_TEST_DPI=144 run_gtest win32_tests win32/ "144 DPI"
  set_dpi 96
  # Wine takes the user's language from the locale when its server starts.
  local locale
  for locale in zh_CN.UTF-8 en_US.UTF-8; do
    wineserver -k 2>/dev/null || true
    wineserver -w
    # (This machine need not have the locale: bash's warning that it cannot use it goes.)
    {
      LC_ALL=$locale relink_fonts
      LC_ALL=$locale QAVN_TEST_LOCALE=${locale:0:2} GTEST_FILTER='*SpeaksTheUsersLanguage*:*NoMissingGlyph*' \
        run_gtest win32_tests win32/ "the locale $locale"
    } 2>/dev/null
  done
  wineserver -k 2>/dev/null || true
  wineserver -w
  relink_fonts

  end_to_end

  echo "$passed passed, $failed failed"
  ((failed == 0))
}

# --- the console reader ------------------------------------------------------

# Builds qavn_meter.exe into dist/windows/, then under Wine reads the simulated
# meter on COMn and checks that it prints what the Linux build prints.
reader() {
  trap cleanup EXIT
  work=$(mktemp -d /tmp/qavn-reader.XXXXXX)
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  (timeout 180 wineboot -i && timeout 120 wineserver -w) >>"$work/wine.log" 2>&1 &
  local boot=$! native=$root/build
  build_reader
  [ -f "$native/CMakeCache.txt" ] || cmake -G Ninja -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$native" -j"$jobs" --target qavn_meter meter_sim
  wait "$boot" || { echo "the Wine prefix did not come up"; cat "$work/wine.log"; exit 1; }

  com=9
  while [ -e "$WINEPREFIX/dosdevices/com$com" ] && ((com < 20)); do com=$((com + 1)); done
  local deadline=$((SECONDS + 20))
  "$native/tools/meter_sim/meter_sim" --link "$WINEPREFIX/dosdevices/com$com" --freeze >"$work/sim.out" 2>"$work/sim.log" &
  sim_pid=$!
  until grep -q '^ready ' "$work/sim.out" || ((SECONDS > deadline)); do sleep 0.1; done
  "$native/app/reader/qavn_meter" read --port "$WINEPREFIX/dosdevices/com$com" --format tsv >"$work/linux.tsv" || true
  timeout 60 wine "$root/dist/windows/qavn_meter.exe" read --port "COM$com" --format tsv >"$work/windows.tsv" 2>"$work/windows.err" || true
  if [ -s "$work/linux.tsv" ] && cmp -s "$work/linux.tsv" "$work/windows.tsv"; then
    check ok "qavn_meter.exe read --port COM$com --format tsv prints what the Linux build prints"
  else
    check fail "qavn_meter.exe read --port COM$com --format tsv prints what the Linux build prints"
    diff "$work/linux.tsv" "$work/windows.tsv" | head -n 20
    cat "$work/windows.err"
  fi
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

screenshots() {
  prepare e2e_driver qavn_meter_host win32_trend_screenshot
  "$work/meter_sim" --link "$WINEPREFIX/dosdevices/com$com" --freeze >"$work/sim.out" 2>"$work/sim.log" &
  sim_pid=$!
  local deadline=$((SECONDS + 20)) dpi
  until grep -q '^ready ' "$work/sim.out" || ((SECONDS > deadline)); do sleep 0.1; done
  for dpi in 96 144; do
    set_dpi "$dpi"
    start_program
    drive shot "$com" "$(windows_path "$work/window.bmp")"
    drive close
    program_ended
    python3 "$root/tools/bmp_to_png.py" "$work/window.bmp" "$root/docs/windows-${dpi}dpi.png"
    echo "wrote docs/windows-${dpi}dpi.png"
  done
  set_dpi 96
  if timeout 120 wine "$build/tests/win32/win32_trend_screenshot.exe" "$(windows_path "$work/trend.bmp")" \
    2>>"$work/wine.log"; then
    python3 "$root/tools/bmp_to_png.py" "$work/trend.bmp" "$root/docs/windows-trend.png"
    echo "wrote docs/windows-trend.png"
  else
    check fail "the trend window's picture is saved"
  fi
  ((failed == 0))
}

case "${1:-}" in
  setup) setup ;;
  build) build_release ;;
  build-reader) build_reader ;;
  test) test_all ;;
  reader) reader ;;
  screenshots) screenshots ;;
  *)
    echo "usage: $0 setup | build | build-reader | test | reader | screenshots" >&2
    exit 2
    ;;
esac
