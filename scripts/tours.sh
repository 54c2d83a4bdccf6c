#!/usr/bin/env bash
# Installs what the build needs, builds the test program, writes its two game
# folders and starts one of its tours by hand: "windows" (the default) or
# "dos". The folders go to /tmp/kolv-tours unless a second argument names
# another folder.
set -euo pipefail
cd "$(dirname "$0")/.."

tour=${1:-windows}
folder=${2:-/tmp/kolv-tours}
case "$tour" in
  windows | dos) ;;
  *) echo "usage: scripts/tours.sh [windows|dos] [folder]" >&2; exit 2 ;;
esac

if [ "${SKIP_INSTALL:-}" != "1" ]; then scripts/install-deps.sh; fi
# Every option is named, since scripts/run.sh and scripts/test.sh share the
# folder and leave their own choices in its cache; the test program is built
# only with the tests on.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DKOLV_TESTS=ON -DKOLV_BENCH=OFF \
  -DKOLV_FUZZ=OFF -DKOLV_SANITIZE=OFF -DKOLV_WERROR=OFF
cmake --build build/release -j "$(nproc)" --target kolv_test_program kolv_test_games
build/release/tests/e2e/kolv_test_games "$folder"
exec build/release/tests/e2e/kolv_test_program --play --window "$folder/$tour"
