#!/usr/bin/env bash
# The program answers its command line before it needs a display: each case
# runs it with no display and checks the exit code and what it printed.
set -uo pipefail
program=$1
version=$2
failed=0

# expected exit code | where the words go | words that must be there | arguments | LANG (English when empty)
cases=(
  "0|out|Usage:|--help"
  "0|out|QAVN_PASSWORD|-h"
  "0|out|qavn_meter_host $version|--version"
  "2|err|--frobnicate|--frobnicate"
  "2|err|stray|stray"
  "1|err|no display|"
  "0|out|用法:|--help|zh_CN.UTF-8"
  "0|out|不带选项时打开窗口|--help|zh_CN.UTF-8"
  "2|err|加 --help 运行|--frobnicate|zh_CN.UTF-8"
  "1|err|没有显示器||zh_CN.UTF-8"
)

for case in "${cases[@]}"; do
  IFS='|' read -r want_code stream words args lang <<<"$case"
  out=$(mktemp) err=$(mktemp)
  # shellcheck disable=SC2086 # the arguments split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u QAVN_LANG LANG="${lang:-en_US.UTF-8}" \
    timeout 20 "$program" $args >"$out" 2>"$err"
  code=$?
  text=$(cat "$([ "$stream" = out ] && echo "$out" || echo "$err")")
  if [ "$code" != "$want_code" ] || ! grep -qF -- "$words" <<<"$text"; then
    echo "FAIL '$args': exit $code (want $want_code), $stream lacks '$words'"
    echo "  stdout: $(cat "$out")"
    echo "  stderr: $(cat "$err")"
    failed=1
  fi
  if [ "$want_code" = 1 ] && [ "$(wc -l <"$err")" != 1 ]; then
    echo "FAIL no display: said in $(wc -l <"$err") lines, not one: $(cat "$err")"
    failed=1
  fi
  rm -f "$out" "$err"
done
exit "$failed"
