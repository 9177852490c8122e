#!/usr/bin/env bash
# Builds the Debian package velto-tools_<version>_amd64.deb with cpack: the programs,
# mivo's desktop entry, icon and metainfo, the man pages, and the maintainer scripts of
# packaging/debian. Builds only what the package holds (the programs and
# velto_install_files), so after a full build nothing is compiled again.
# Usage: scripts/package.sh [BUILD_DIR]
#   BUILD_DIR: a configured build tree (default: build/default, configured with the
#   default preset). Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
  build=$1
  [ -f "$build/CPackConfig.cmake" ] || {
    echo "package: $build is not a configured build tree of the whole project" >&2
    exit 2
  }
else
  build=build/default
  cmake --preset default >/dev/null
fi

echo "=== package: build the programs, man pages and icons in $build" >&2
cmake --build "$build" -j "$(nproc)" --target velto_install_files >&2

echo "=== package: cpack -G DEB" >&2
rm -f "$build"/velto-tools_*.deb
(cd "$build" && cpack -G DEB) >&2
debs=("$build"/velto-tools_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "package: cpack made no velto-tools_*_amd64.deb" >&2; exit 1; }
echo "${debs[0]}"
