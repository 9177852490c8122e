#!/usr/bin/env bash
# Usage: copyright_test.sh LICENSE COPYRIGHT METAINFO
# The project's licence is stated the same way everywhere: LICENSE is the GNU GPL
# version 3 text, the package's copyright file is in Debian's machine-readable format
# (a Format header; every Files paragraph with Copyright and License; every licence it
# names given in full in a stand-alone License paragraph or in Debian's
# common-licenses), its main licence is GPL-3+, and the AppStream metainfo says
# GPL-3.0-or-later.
set -uo pipefail
license=$1
copyright=$2
metainfo=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

head -n 2 "$license" | grep -q 'GNU GENERAL PUBLIC LICENSE' || fail "$license is not the GNU GPL"
grep -q '^ *Version 3, 29 June 2007' "$license" || fail "$license is not version 3 of the GPL"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "$copyright lacks the Format header of the copyright format 1.0"

# Paragraphs are separated by empty lines; continuation lines start with a blank.
report=$(awk '
  function flush() {
    if (files != "" && (copyright == "" || lic == "")) print "incomplete Files paragraph: " files
    if (files != "" && lic != "") used[lic] = 1
    if (files == "" && lic != "" && text > 0) given[lic] = 1
    files = ""; copyright = ""; lic = ""; text = 0; field = ""
  }
  /^$/ { flush(); next }
  /^[^ \t]/ {
    field = $1
    if (field == "Files:") files = substr($0, 8)
    if (field == "Copyright:") copyright = substr($0, 12)
    if (field == "License:") lic = substr($0, 10)
    next
  }
  { if (field == "License:") text++ }
  END {
    flush()
    for (l in used) if (!(l in given)) print "licence without its text: " l
    for (l in used) print "used: " l
  }' "$copyright")
while IFS= read -r line; do
  case "$line" in
    used:*) ;;
    *) fail "$copyright: $line" ;;
  esac
done <<<"$report"
grep -qx 'used: GPL-3+' <<<"$report" || fail "$copyright: the files are not under GPL-3+"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "$metainfo: project_license is not GPL-3.0-or-later"
[ "$failures" -eq 0 ] && echo "licence stated alike in LICENSE, the copyright file and the metainfo"
exit $((failures > 0))
