#!/usr/bin/env bash
# Builds the workstation package in BUILD_DIR and checks what it holds: the
# program, its desktop entry and icon and nothing else, the libraries it
# needs declared, and a Russian name in the desktop entry.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/check-package.sh BUILD_DIR}

rm -f "$build"/tabel_*.deb
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/tabel_*.deb)
fail() { echo "check-package: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$(printf '%s\n' ./etc/tabel/tabel.conf ./usr/bin/tabel ./usr/share/applications/tabel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tabel.svg | sort)
[ "$files" = "$expected" ] || fail "unexpected contents:"$'\n'"$files"
# The workstation's setting survives an upgrade of the package.
dpkg-deb -I "$deb" conffiles 2>/dev/null | grep -qx /etc/tabel/tabel.conf || fail "tabel.conf is not a conffile"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libqt6sql6 libqt6sql6-psql libqt6printsupport6 libpq5 libxlsxwriter4 qt6-translations-l10n \
           fonts-dejavu-core; do
    grep -qw -- "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
desktop=$tmp/usr/share/applications/tabel.desktop
grep -qx 'Name=Табель' "$desktop" || fail "the desktop entry has no Russian name"
grep -qx 'Exec=tabel' "$desktop" || fail "the desktop entry does not start the program"
grep -qx 'Icon=tabel' "$desktop" || fail "the desktop entry has no icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
fi
[ -x "$tmp/usr/bin/tabel" ] || fail "the program is not executable"
echo "check-package: $(basename "$deb") is complete"
