#!/usr/bin/env bash
# Usage: desktop_metadata_test.sh DESKTOP_FILE METAINFO_FILE
# The desktop entry of mivo and its AppStream metainfo pass the freedesktop and
# AppStream validators (no network), name the program as its menu shows it, and
# point at each other and at the installed icon's name. Skipped (77) without the
# validators (scripts/setup-packages.sh installs them).
set -uo pipefail
desktop=$1
metainfo=$2
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate $metainfo"
name="Velto 5837 Configuration Utility"
grep -qx "Name=$name" "$desktop" || fail "the desktop entry's Name is not \"$name\""
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon is not $id"
grep -q "^Exec=mivo " "$desktop" || fail "the desktop entry does not start mivo"
grep -q "<name>$name</name>" "$metainfo" || fail "the metainfo's name is not \"$name\""
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
[ "$failures" -eq 0 ] && echo "desktop entry and metainfo of $id valid"
exit $((failures > 0))
