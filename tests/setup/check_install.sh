#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the file list, the library's run path
# and the desktop entry.   check_install.sh BUILD-DIR BINDIR LIBDIR DATADIR
set -euo pipefail
build=$1 bindir=$2 libdir=$3 datadir=$4
prefix=/usr/local
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$dest$prefix"
status=0
expect() {
  for f in "$@"; do
    if [ ! -e "$root/$f" ]; then echo "missing: $prefix/$f"; status=1; fi
  done
}
expect "$bindir/QXLASER" "$bindir/qxlaser-cli" "$bindir/qxlaser-setup" \
  "$libdir/libdqkLaser.so.0" \
  "$datadir/applications/qxlaser.desktop" \
  "$datadir/mime/packages/kelmora-qxl.xml" \
  "$datadir/qxlaser/defaults/QXsystem.sys" "$datadir/qxlaser/defaults/zLayer.lyr" \
  "$datadir/icons/hicolor/scalable/apps/qxlaser.svg" \
  "$datadir/icons/hicolor/scalable/mimetypes/application-x-kelmora-qxl.svg"
for n in 16 24 32 48 64 128 256; do
  expect "$datadir/icons/hicolor/${n}x${n}/apps/qxlaser.png" \
    "$datadir/icons/hicolor/${n}x${n}/mimetypes/application-x-kelmora-qxl.png"
done
# No development link, no headers, nothing else.
if [ -e "$root/$libdir/libdqkLaser.so" ]; then echo "unexpected development link libdqkLaser.so"; status=1; fi
unexpected=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' |
  grep -vE "^($bindir/(QXLASER|qxlaser-cli|qxlaser-setup)|$libdir/libdqkLaser\.so\.0(\..*)?|$datadir/(applications/qxlaser\.desktop|mime/packages/kelmora-qxl\.xml|qxlaser/defaults/[^/]+|icons/hicolor/[^/]+/(apps|mimetypes)/[^/]+))$" || true)
if [ -n "$unexpected" ]; then echo "unexpected files:"; echo "$unexpected"; status=1; fi

# The programs find the library through a relative run path.
for p in QXLASER qxlaser-cli qxlaser-setup; do
  if ! readelf -d "$root/$bindir/$p" | grep -qE '(RUNPATH|RPATH).*\$ORIGIN'; then
    echo "$p has no relative run path"; status=1
  fi
done
if ldd "$root/$bindir/QXLASER" | grep -q 'libdqkLaser.so.0 => not found'; then
  echo "QXLASER does not find libdqkLaser.so.0"; status=1
fi

entry="$root/$datadir/applications/qxlaser.desktop"
for key in 'Name=QXLASER' 'Name\[zh_CN\]=Tavrin激光切割雕刻系统' 'Exec=QXLASER %f' \
  'MimeType=application/x-kelmora-qxl;' 'Categories=Graphics;Engineering;' 'Icon=qxlaser'; do
  grep -qx "$key" "$entry" || { echo "desktop entry lacks $key"; status=1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || status=1
else
  echo "desktop-file-validate is not installed: entry not validated"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$root/$datadir/mime/packages/kelmora-qxl.xml" || status=1
fi
[ $status -eq 0 ] && echo "install file list: ok"
exit $status
