#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR) and checks what a Linux desktop and a
# user find there: the programs, the desktop entry, the icons, the metainfo, the manual pages
# and the bash completion, each through its own validator.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr
id=org.vrk.vrk

expected=(
  bin/vrk bin/vrkctl bin/vrk-sim
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/vrk/QzDrive.ico
  share/man/man1/vrk.1.gz share/man/man1/vrkctl.1.gz share/man/man1/vrk-sim.1.gz
  share/bash-completion/completions/vrkctl
  share/doc/vrk/copyright share/doc/vrk/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=(share/icons/hicolor/${size}x$size/apps/$id.png)
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
for program in vrk vrkctl vrk-sim; do
  [ -x "$root/bin/$program" ] || fail "$program is not executable"
done
# Print support comes with the printer module, which vrk loads when it prints, not at its start.
[ -n "$(find "$root/lib" -path '*/vrk/libvrk_print.so' -type f)" ] ||
  fail "not installed: the printer module"
if readelf -d "$root/bin/vrk" | grep -q 'libQt6PrintSupport'; then
  fail "vrk links print support at its start"
fi

# Each PNG holds the size its folder names (width and height in the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x$size/apps/$id.png
  [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the SVG icon holds no <svg>"

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vrk --vrk-dir' "$root/share/applications/$id.desktop" || fail "desktop Exec line"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "desktop Icon line"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo release is not $version"

# Manual pages render without a warning and name every option their program's usage names.
if command -v man >/dev/null; then
  for page in vrk vrkctl vrk-sim; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
else
  echo "note: man is not installed; the manual pages were not rendered"
fi
for page in vrk vrkctl vrk-sim; do
  text=$(zcat "$root/share/man/man1/$page.1.gz" | sed 's/\\-/-/g')
  usage=$("$root/bin/$page" --help)
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page.1 does not describe $option"
  done
done

# Every program answers --version with the project's version, without a display.
for program in vrk vrkctl vrk-sim; do
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/$program" --version)" = "$program $version" ] ||
    fail "$program --version"
done

# The completion offers the commands and the models.
bash -n "$root/share/bash-completion/completions/vrkctl" || fail "bash completion syntax"
out=$(bash -c '
  _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]};
                       words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
  source "$1"
  COMP_WORDS=(vrkctl ba); COMP_CWORD=1; _vrkctl; echo "${COMPREPLY[*]}"
  COMP_WORDS=(vrkctl info --model 4); COMP_CWORD=3; _vrkctl; echo "${COMPREPLY[*]}"
' _ "$root/share/bash-completion/completions/vrkctl")
[ "$out" = $'backup\n4800' ] || fail "completion answered: $out"
echo "install checked: ${#expected[@]} files"
