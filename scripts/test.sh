#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test twice:
# an optimised build with g++, then clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz targets replaying their corpora
# under libFuzzer where clang has it); then the threaded pieces' tests a third
# time under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${SKIP_INSTALL:-}" != "1" ]; then scripts/install-deps.sh; fi

jobs=$(nproc)

# Every option this command relies on is named, since scripts/run.sh and
# scripts/tours.sh share the folder and turn the tests or the benchmarks off in
# its cache.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DKOLV_TESTS=ON -DKOLV_BENCH=ON -DKOLV_FUZZ=OFF -DKOLV_SANITIZE=OFF
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --no-tests=error --output-on-failure --timeout 300

fuzz=OFF
if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /tmp/kolv-fuzz-probe >/dev/null 2>&1; then
  fuzz=ON
fi
rm -f /tmp/kolv-fuzz-probe

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKOLV_TESTS=ON -DKOLV_SANITIZE=ON -DKOLV_FUZZ="$fuzz" -DKOLV_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize -j "$jobs" --no-tests=error --output-on-failure --timeout 600

# The threaded pieces (the worker pool and the rasteriser) once more, under
# ThreadSanitizer: a small project of their own.
cmake -S tests/tsan -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan -j "$jobs" --no-tests=error --output-on-failure --timeout 600
