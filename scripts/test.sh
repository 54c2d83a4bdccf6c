#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test twice:
# an optimised build with g++ (under ctest, one test a process, then each test
# program whole), then clang with AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz targets replaying their corpora
# under libFuzzer where clang has it); then the threaded pieces' tests a third
# time under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${SKIP_INSTALL:-}" != "1" ]; then scripts/install-deps.sh; fi

jobs=$(nproc)

# Every option this command relies on is named, since scripts/run.sh and
# scripts/tours.sh share the folder and turn the tests, the benchmarks or the
# stop at a warning off in its cache. Each of the three builds stops at a
# compiler's warning in the project's code (KOLV_WERROR).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DKOLV_TESTS=ON -DKOLV_BENCH=ON -DKOLV_FUZZ=OFF -DKOLV_SANITIZE=OFF -DKOLV_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --no-tests=error --output-on-failure --timeout 300

# Each test program once more as one process, as a developer runs it: a test
# that leans on what an earlier one left behind passes alone under ctest but
# fails here. The game's routines' program, much the largest, runs in as many
# shards side by side as there are cores, each still many tests in one process.
run_whole() {
  local program=$1 shards=$2 logs failed=0 pids=()
  logs=$(mktemp -d)
  for ((shard = 0; shard < shards; shard++)); do
    (cd "$(dirname "$program")" &&
     GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$program" --gtest_brief=1) >"$logs/$shard" 2>&1 &
    pids+=($!)
  done
  for ((shard = 0; shard < shards; shard++)); do
    if ! wait "${pids[$shard]}"; then
      echo "$(basename "$program") as one process (shard $shard of $shards) failed:"
      cat "$logs/$shard"
      failed=1
    fi
  done
  rm -rf "$logs"
  return $failed
}
whole_failed=0
for program in build/release/tests/*_tests; do
  [ -x "$program" ] || continue
  shards=1
  if [ "$(basename "$program")" = winkolv_tests ]; then shards=$jobs; fi
  run_whole "$PWD/$program" "$shards" || whole_failed=1
done
if [ "$whole_failed" = 1 ]; then exit 1; fi

fuzz=OFF
if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /tmp/kolv-fuzz-probe >/dev/null 2>&1; then
  fuzz=ON
fi
rm -f /tmp/kolv-fuzz-probe

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKOLV_TESTS=ON -DKOLV_SANITIZE=ON -DKOLV_FUZZ="$fuzz" -DKOLV_BENCH=OFF -DKOLV_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize -j "$jobs" --no-tests=error --output-on-failure --timeout 600

# The threaded pieces (the worker pool and the rasteriser) once more, under
# ThreadSanitizer: a small project of their own.
cmake -S tests/tsan -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKOLV_WERROR=ON
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan -j "$jobs" --no-tests=error --output-on-failure --timeout 600
