#!/usr/bin/env bash
# Installs what the build needs, builds the program and runs it with the
# given arguments. The program runs in the folder the script was started
# from, so a game folder, disc image or --disc= path given relative to it is
# found there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${SKIP_INSTALL:-}" != "1" ]; then "$root/scripts/install-deps.sh"; fi
# A warning that a newer compiler finds doesn't stop the build, whatever
# scripts/test.sh left in the shared folder's cache.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DKOLV_TESTS=OFF -DKOLV_BENCH=OFF \
  -DKOLV_FUZZ=OFF -DKOLV_SANITIZE=OFF -DKOLV_WERROR=OFF
cmake --build "$root/build/release" -j "$(nproc)" --target winkolv
exec "$root/build/release/programs/winkolv/winkolv" "$@"
