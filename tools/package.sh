#!/usr/bin/env bash
# Builds the packages into dist/, and checks what they hold.
#
#   tools/package.sh             both packages below
#   tools/package.sh deb         dist/qavn-meter_VERSION_amd64.deb: a Release build
#                                without tests (build-package/) packed by CPack
#   tools/package.sh zip         dist/qavn-meter-VERSION-windows-x64.zip: both
#                                static .exe from tools/windows.sh and a README
#   tools/package.sh check deb   unpacks the .deb into a throw-away root, checks
#                                the menu entry, the man pages, the service's
#                                files and maintainer scripts, runs both
#                                programs' --version and the window program's
#                                --help from there, and reads the package's
#                                Depends line
#   tools/package.sh check zip   checks the zip holds both .exe and the README,
#                                and the reader's --version under Wine
#
# VERSION is the project version in CMakeLists.txt. The packages the build
# needs come from tools/setup.sh and tools/windows.sh setup.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dist=$root/dist
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

fail() {
  echo "$1" >&2
  exit 1
}

version=$(sed -n 's/^project(qavn_meter_host VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "No project version found in CMakeLists.txt (project(qavn_meter_host VERSION x.y.z))."
deb=$dist/qavn-meter_${version}_amd64.deb
zip_name=qavn-meter-$version-windows-x64
zip=$dist/$zip_name.zip

work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

build_deb() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
  cmake --build build-package -j"$(nproc)"
  rm -f "$deb"
  (cd build-package && cpack -G DEB)
  [ -f "$deb" ] || fail "cpack did not write $deb; its output is above."
  echo "built $deb"
}

build_zip() {
  tools/windows.sh build
  tools/windows.sh build-reader
  work=$(mktemp -d)
  local folder=$work/$zip_name
  mkdir -p "$folder"
  cp dist/windows/qavn_meter_host.exe dist/windows/qavn_meter.exe "$folder/"
  # Notepad before Windows 10 shows Chinese only from a file with a BOM and CRLF lines.
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' packaging/README-windows.txt; } >"$folder/README.txt"
  rm -f "$zip"
  (cd "$work" && zip -q -r -X "$zip" "$zip_name")
  echo "built $zip"
}

check_deb() {
  [ -f "$deb" ] || fail "No $deb: build it first with tools/package.sh deb."
  work=$(mktemp -d)
  dpkg -x "$deb" "$work/root"
  local installed
  for installed in usr/bin/qavn_meter_host usr/bin/qavn_meter usr/share/applications/qavn_meter_host.desktop \
    usr/share/icons/hicolor/scalable/apps/qavn_meter_host.svg usr/share/doc/qavn-meter/README.md \
    usr/share/doc/qavn-meter/copyright usr/share/doc/qavn-meter/changelog.gz \
    usr/share/man/man1/qavn_meter.1.gz usr/share/man/man1/qavn_meter_host.1.gz \
    usr/lib/systemd/system/qavn-meter-publish.service etc/qavn-meter/publish.conf etc/logrotate.d/qavn-meter; do
    [ -f "$work/root/$installed" ] || fail "The package does not hold /$installed."
  done

  local conffile
  for conffile in /etc/qavn-meter/publish.conf /etc/logrotate.d/qavn-meter; do
    dpkg-deb -I "$deb" conffiles | grep -qx "$conffile" ||
      fail "The package does not keep $conffile as a configuration file: an upgrade would overwrite it."
  done
  local script
  for script in postinst prerm postrm; do
    dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 || fail "The package has no $script: the service would not be reloaded, stopped or cleared."
  done
  local entry
  entry=$(zcat "$work/root/usr/share/doc/qavn-meter/changelog.gz" | head -n 1)
  [[ "$entry" == "qavn-meter ($version) "* ]] ||
    fail "The changelog's last entry is '$entry', not version $version: add an entry to packaging/debian/changelog."

  desktop-file-validate "$work/root/usr/share/applications/qavn_meter_host.desktop" ||
    fail "The menu entry has the faults above; a desktop menu may leave it out."

  # Without a display, as from a console or a script.
  local bare=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  local printed
  printed=$("${bare[@]}" "$work/root/usr/bin/qavn_meter" --version)
  [ "$printed" = "qavn_meter $version" ] || fail "The packaged reader's --version printed '$printed', not 'qavn_meter $version'."
  # The service's configuration as shipped must be one the reader takes.
  local said
  said=$("${bare[@]}" "$work/root/usr/bin/qavn_meter" publish --config "$work/root/etc/qavn-meter/publish.conf" --help 2>&1) ||
    fail "The packaged reader does not take the shipped publish.conf: $said"
  printed=$("${bare[@]}" "$work/root/usr/bin/qavn_meter_host" --version)
  [ "$printed" = "qavn_meter_host $version" ] ||
    fail "The packaged window program's --version printed '$printed', not 'qavn_meter_host $version'."
  printed=$("${bare[@]}" "$work/root/usr/bin/qavn_meter_host" --help)
  grep -q -- '--version' <<<"$printed" || fail "The packaged window program's --help printed no usage: $printed"

  local depends library
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libqt6core6 libqt6widgets6 libqt6serialport6; do
    grep -qw "$library" <<<"$depends" || fail "The package's Depends line lacks $library, which the programs link: '$depends'."
  done
  echo "$(basename "$deb"): holds both programs, the menu entry, the icon and the README; both print version $version"
  echo "Depends: $depends"
}

check_zip() {
  [ -f "$zip" ] || fail "No $zip: build it first with tools/package.sh zip."
  local listed wanted
  listed=$(unzip -Z1 "$zip")
  for wanted in qavn_meter_host.exe qavn_meter.exe README.txt; do
    grep -qx "$zip_name/$wanted" <<<"$listed" || fail "$(basename "$zip") does not hold $zip_name/$wanted; it holds: $listed"
  done
  echo "$(basename "$zip") holds: $(tr '\n' ' ' <<<"$listed")"

  # The reader as unpacked, under Wine in a throw-away prefix.
  work=$(mktemp -d)
  unzip -q "$zip" -d "$work"
  local printed
  printed=$(WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 \
    timeout 120 wine "$work/$zip_name/qavn_meter.exe" --version 2>/dev/null | tr -d '\r')
  WINEPREFIX=$work/prefix timeout 20 wineserver -k 2>/dev/null || true
  [ "$printed" = "qavn_meter $version" ] || fail "The zipped qavn_meter.exe --version printed '$printed', not 'qavn_meter $version'."
  echo "its qavn_meter.exe prints version $version under Wine"
}

case "${1:-} ${2:-}" in
  " ")
    build_deb
    build_zip
    ;;
  "deb ") build_deb ;;
  "zip ") build_zip ;;
  "check deb") check_deb ;;
  "check zip") check_zip ;;
  *)
    echo "usage: $0 [deb | zip | check deb | check zip]" >&2
    exit 2
    ;;
esac
