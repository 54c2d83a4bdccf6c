#!/usr/bin/env bash
# Installs what the build needs, builds the program and runs it with the
# given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${SKIP_INSTALL:-}" != "1" ]; then scripts/install-deps.sh; fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DKOLV_TESTS=OFF -DKOLV_BENCH=OFF \
  -DKOLV_FUZZ=OFF -DKOLV_SANITIZE=OFF
cmake --build build/release -j "$(nproc)" --target winkolv
exec build/release/programs/winkolv/winkolv "$@"
