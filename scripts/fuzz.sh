#!/usr/bin/env bash
# Long fuzzing campaigns. Builds the fuzz targets with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (optimised, in build/fuzz)
# and runs every target, or the ones named, for the given time each, several
# at once; when more targets are named than run at once, they take turns.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-w FOLDER] [target ...]
#   scripts/fuzz.sh --merge [-w FOLDER] [target ...]
#   scripts/fuzz.sh --coverage [-j JOBS] [-w FOLDER] [target ...]
#
#   -t  seconds each target runs (default 3600)
#   -j  targets running at once (default 6)
#   -w  the campaign's folder, outside the repository (default
#       $KOLV_FUZZ_WORK, else ~/kolv-fuzz):
#         corpus/<target>/    the corpus, started from the committed one and
#                             growing there
#         findings/<target>/  crashes, time-outs, out-of-memory and leak
#                             inputs, as libFuzzer writes them
#         logs/<target>.log   libFuzzer's output
#         tmp/                the targets' own folders (TMPDIR)
#   --merge  adds to the committed corpora (fuzz/corpus/<target>) the inputs
#            of the campaign's corpora that reach new edges (libFuzzer's
#            -merge=1, hit counts aside), instead of fuzzing. The inputs that
#            once showed a fault (fuzz/regressions/<target>) are no part of a
#            corpus: a campaign starts from them too, a merge never drops
#            them, and the test suite replays them apart. A finding, once
#            mended, goes there by hand, in the target's current input form.
#   --coverage  replays the committed corpora in a copy of the targets with
#            clang's source-based coverage (build/coverage, without the
#            sanitizers) and prints per target how many branches of its parser
#            file (the file its "Parser file:" line names) the corpus reaches,
#            of those in the functions of that file that it enters (each copy
#            of a template counts as a function of its own), instead of
#            fuzzing; the profiles, and the replays' output, go to coverage/ in
#            the campaign's folder.
#
# A summary per target closes a run: executions, coverage (cov and ft, the
# edges and features libFuzzer counts) and findings. CI never runs this: it
# only replays the committed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

seconds=3600
jobs=6
work=${KOLV_FUZZ_WORK:-$HOME/kolv-fuzz}
merge=0
report_coverage=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    -w) work=$2; shift 2 ;;
    --merge) merge=1; shift ;;
    --coverage) report_coverage=1; shift ;;
    -h|--help) sed -n '2,35p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("${1%.cpp}"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then echo "no fuzz target $target" >&2; exit 2; fi
done
work=$(mkdir -p "$work" && cd "$work" && pwd)
case "$work/" in
  "$repo"/*) echo "the campaign's folder must lie outside the repository" >&2; exit 2 ;;
esac

if [ "$report_coverage" = 1 ]; then
  # LLVM's tools of clang's own version read its profiles.
  llvm_tool() {
    local major candidate
    major=$(clang -dumpversion | cut -d. -f1)
    for candidate in "$1-$major" "$1"; do
      if command -v "$candidate" >/dev/null; then echo "$candidate"; return; fi
    done
    echo "$1 (LLVM's tools, for clang $major) isn't installed" >&2
    return 1
  }
  profdata=$(llvm_tool llvm-profdata)
  llvm_cov=$(llvm_tool llvm-cov)
  if ! command -v python3 >/dev/null; then echo "the coverage figures need python3" >&2; exit 2; fi
  for target in "${targets[@]}"; do
    parser=$(sed -n 's|^// Parser file: ||p' "fuzz/$target.cpp")
    if [ ! -f "$parser" ]; then echo "fuzz/$target.cpp names no parser file of the project" >&2; exit 2; fi
  done
  # The replay driver in place of libFuzzer; no optimisation and no debug
  # information, which the coverage doesn't need.
  cmake -S . -B build/coverage -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fprofile-instr-generate -fcoverage-mapping" -DCMAKE_C_FLAGS_DEBUG=-O0 \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
    -DKOLV_SANITIZE=OFF -DKOLV_FUZZ=OFF -DKOLV_TESTS=OFF -DKOLV_BENCH=OFF >/dev/null
  cmake --build build/coverage -j "$jobs" --target "${targets[@]}"
  mkdir -p "$work/coverage" "$work/tmp"
  for target in "${targets[@]}"; do
    parser=$(sed -n 's|^// Parser file: ||p' "fuzz/$target.cpp")
    profile="$work/coverage/$target"
    rm -f "$profile".profraw
    if ! LLVM_PROFILE_FILE="$profile.profraw" TMPDIR="$work/tmp" build/coverage/fuzz/"$target" "fuzz/corpus/$target" \
         $( [ -d "fuzz/regressions/$target" ] && echo "fuzz/regressions/$target" ) \
         >"$profile.log" 2>&1; then
      echo "$target: the corpus's replay failed; its output is in $profile.log" >&2
      exit 1
    fi
    "$profdata" merge -sparse "$profile.profraw" -o "$profile.profdata"
    "$llvm_cov" export -format=text -instr-profile="$profile.profdata" build/coverage/fuzz/"$target" \
      >"$profile.json" 2>>"$profile.log"
    # Each branch has two sides, the condition true and false.
    python3 - "$profile.json" "$parser" "$target" <<'PYTHON'
import json, os, sys
report, parser, target = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
functions = reached = branches = 0
for function in json.load(open(report))["data"][0]["functions"]:
    if function["count"] == 0 or os.path.realpath(function["filenames"][0]) != parser:
        continue
    functions += 1
    for branch in function["branches"]:  # ..., true count, false count, ...
        branches += 2
        reached += (branch[4] > 0) + (branch[5] > 0)
share = f"{100 * reached / branches:.1f} %" if branches else "no branches"
print(f"{target}: {sys.argv[2]}: {reached} of {branches} branches ({share}) in the {functions} functions the corpus enters")
PYTHON
  done
  exit 0
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKOLV_SANITIZE=ON -DKOLV_FUZZ=ON -DKOLV_TESTS=OFF -DKOLV_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"

mkdir -p "$work/logs" "$work/tmp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

if [ "$merge" = 1 ]; then
  for target in "${targets[@]}"; do
    [ -d "$work/corpus/$target" ] || continue
    before=$(ls "fuzz/corpus/$target" | wc -l)
    # Only inputs that reach new edges count (not new hit counts): the
    # committed corpora stay small, for CI to replay in seconds.
    build/fuzz/fuzz/"$target" -merge=1 -use_counters=0 -use_value_profile=0 -rss_limit_mb=4096 -timeout=60 \
      "fuzz/corpus/$target" "$work/corpus/$target" >"$work/logs/$target.merge.log" 2>&1
    # libFuzzer names the added inputs by their SHA-1; the committed ones keep
    # a short prefix of it.
    for file in "fuzz/corpus/$target"/*; do
      name=$(basename "$file")
      if [[ "$name" =~ ^[0-9a-f]{40}$ ]]; then mv "$file" "fuzz/corpus/$target/found-${name:0:10}"; fi
    done
    echo "$target: $before inputs, $(ls "fuzz/corpus/$target" | wc -l) after the merge"
  done
  exit 0
fi

run_target() {
  local target=$1
  mkdir -p "$work/corpus/$target" "$work/findings/$target"
  cp -n "fuzz/corpus/$target"/* "$work/corpus/$target"/ 2>/dev/null || true
  local regressions=()
  if [ -d "fuzz/regressions/$target" ]; then regressions=("fuzz/regressions/$target"); fi
  TMPDIR="$work/tmp" build/fuzz/fuzz/"$target" "$work/corpus/$target" "${regressions[@]}" \
    -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -close_fd_mask=1 -artifact_prefix="$work/findings/$target/" \
    >"$work/logs/$target.log" 2>&1 || true
}
export -f run_target
export work seconds
echo "fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at once; logs in $work/logs"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}

printf '%-26s %14s %8s %8s %9s\n' target executions cov ft findings
for target in "${targets[@]}"; do
  log="$work/logs/$target.log"
  executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  findings=$(find "$work/findings/$target" -type f | wc -l)
  printf '%-26s %14s %8s %8s %9s\n' "$target" "${executions:-?}" \
    "$(echo "$coverage" | awk '{print $2}')" "$(echo "$coverage" | awk '{print $4}')" "$findings"
done
