#!/usr/bin/env bash
# Sets up packages, then builds and runs the whole test suite: the normal build,
# the Debian package made from it (installed, tried from /usr/bin and purged again),
# the AddressSanitizer+UndefinedBehaviorSanitizer build, the ThreadSanitizer
# build of the threaded driver core, and nexinst.exe for Windows with its
# scenarios run under Wine.
# Usage: scripts/test.sh [preset ...]   (default: default package asan tsan win64)
#   package: scripts/test-package.sh over the default preset's build tree (it builds
#   only what the package holds when the default stage has not run before it).
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default package asan tsan win64)
jobs=$(nproc)

package_sets=()
for preset in "${presets[@]}"; do
  if [ "$preset" = win64 ]; then package_sets=(win64); fi
done
bash scripts/setup-packages.sh "${package_sets[@]}"

for preset in "${presets[@]}"; do
  if [ "$preset" = package ]; then
    echo "=== package: build, install, try and purge velto-tools"
    bash scripts/test-package.sh
    continue
  fi
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = win64 ]; then
    # The cross build has no tests of its own: the native build's Wine suite
    # runs the scenarios against the programs it just built.
    echo "=== win64: tests under Wine"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs" --target nexinst_wine_test
    NEXINST_WIN64_DIR="$PWD/build/win64/nexinst" \
      ctest --preset default -R '^nexinst_wine_test$' --no-tests=error
    continue
  fi
  echo "=== ${preset}: tests"
  ctest --preset "$preset" -j "$jobs" --no-tests=error
done
