#!/usr/bin/env bash
# Builds the Debian package from the build folder with CPack and checks what it holds and
# what it asks for.   check_deb.sh BUILD-DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: package not built"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
status=0
list=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/QXLASER ./usr/bin/qxlaser-cli ./usr/bin/qxlaser-setup \
  ./usr/share/applications/qxlaser.desktop ./usr/share/mime/packages/kelmora-qxl.xml \
  ./usr/share/icons/hicolor/scalable/apps/qxlaser.svg ./usr/share/icons/hicolor/48x48/apps/qxlaser.png \
  ./usr/share/icons/hicolor/48x48/mimetypes/application-x-kelmora-qxl.png \
  ./usr/share/qxlaser/defaults/QXsystem.sys ./usr/share/qxlaser/defaults/zLayer.lyr; do
  grep -qxF "$f" <<<"$list" || { echo "package lacks $f"; status=1; }
done
grep -qE '^\./usr/lib/.*libdqkLaser\.so\.0$' <<<"$list" || { echo "package lacks libdqkLaser.so.0"; status=1; }
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q 'libqt6widgets6' <<<"$depends" || { echo "Depends lacks the Qt libraries: $depends"; status=1; }
grep -q 'fonts-' <<<"$recommends" || { echo "Recommends lacks a CJK font: $recommends"; status=1; }
[ $status -eq 0 ] && echo "package $(basename "$deb"): ok"
exit $status
