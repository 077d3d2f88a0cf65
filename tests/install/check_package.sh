#!/usr/bin/env bash
# Builds the Debian package from the build directory and inspects it: the files it installs,
# its runtime dependencies, and what dpkg would do with it.
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
  cat "$out/cpack.log" >&2
  fail "cpack"
}
deb=$(ls "$out"/vrk_*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/vrk ./usr/bin/vrkctl ./usr/bin/vrk-sim \
  ./usr/share/applications/org.vrk.vrk.desktop ./usr/share/metainfo/org.vrk.vrk.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/org.vrk.vrk.png \
  ./usr/share/icons/hicolor/scalable/apps/org.vrk.vrk.svg ./usr/share/man/man1/vrkctl.1.gz \
  ./usr/share/bash-completion/completions/vrkctl ./usr/share/doc/vrk/copyright; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
grep -q ' \./usr/lib/.*vrk/libvrk_print\.so$' <<<"$contents" ||
  fail "the package lacks the printer module"
# Everything belongs to root and nothing is writable by others.
if grep -v ' root/root ' <<<"$contents" | grep -q .; then fail "files not owned by root"; fi
if awk '{print $1}' <<<"$contents" | grep -q '^........w'; then fail "world-writable files"; fi

depends=$(dpkg-deb --field "$deb" Depends)
for needed in libqt6widgets6 libqt6printsupport6 libqt6serialport6 libc6 fonts-liberation \
  fonts-wqy-microhei; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = vrk ] || fail "package name"
echo "package checked: $(basename "$deb"), Depends: $depends"
