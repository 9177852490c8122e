#!/usr/bin/env bash
# Usage: help_version_test.sh VERSION PROGRAM...
# help2man makes the man pages from each program's --help and --version: both must
# exit 0 with their text on stdout, without a display and without the programs'
# environment (no NEXINST_ROOT, no phone), and --version must name VERSION.
set -uo pipefail
version=$1
shift
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  for option in --help --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u NEXINST_ROOT QT_QPA_PLATFORM= \
            timeout 20 "$program" "$option" 2>"$errors")
    status=$?
    [ "$status" -eq 0 ] || fail "$name $option exited with $status: $(cat "$errors")"
    [ -n "$out" ] || fail "$name $option printed nothing on stdout"
    case "$option" in
      --help)
        grep -q -- '--help' <<<"$out" || fail "$name --help does not list --help"
        grep -q -- '--version' <<<"$out" || fail "$name --help does not list --version" ;;
      --version)
        first=$(head -n 1 <<<"$out")
        [ "$first" = "$version" ] || [ "$first" = "$name $version" ] ||
          fail "$name --version printed \"$first\", not \"$name $version\" or \"$version\"" ;;
    esac
  done
done
[ "$failures" -eq 0 ] && echo "every program answers --help and --version ($version)"
exit $((failures > 0))
