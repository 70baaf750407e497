#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then runs
# the whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan), and finally every libFuzzer target (build-fuzz) for a bounded
# time over a copy of its committed seed corpus. Any test failure, sanitizer
# report or fuzz finding fails the script. Needs no display: the GUI tests use
# Qt's offscreen platform.
#
# PAGEWICK_FUZZ_SECONDS  seconds each fuzz target runs (default 60; 0 skips
#                        the fuzz runs but still builds the targets)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
fuzz_seconds="${PAGEWICK_FUZZ_SECONDS:-60}"

section() { printf '\n==== %s ====\n' "$*"; }

section "Dependencies"
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

section "Build and test (build)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

section "Build and test with ASan and UBSan (build-asan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGEWICK_SANITIZE=ON -DPAGEWICK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# Every report ends its test program with a failure: ASan and LeakSanitizer
# by their exit codes, UBSan because the build does not recover. The leak
# suppressions cover only Qt, fontconfig and other system libraries.
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

section "Build the fuzz targets (build-fuzz)"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPAGEWICK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs"

section "Fuzz every target for ${fuzz_seconds} s"
# Each run works on a copy of its corpus, so the repository stays as it is.
# Findings are kept in build-fuzz/findings/<target>/ for replay.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The targets are those that CMake builds: the names between
# "set(PAGEWICK_FUZZ_TARGETS" and ")" in fuzz/targets.cmake, comments left out.
mapfile -t targets < <(sed -n '/^set(PAGEWICK_FUZZ_TARGETS/,/)/p' fuzz/targets.cmake |
  sed -e 's/#.*//' -e 's/set(PAGEWICK_FUZZ_TARGETS//' -e 's/)//' | tr -s ' \t' '\n' | grep -v '^$')
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets in fuzz/targets.cmake" >&2; exit 1; }

fuzz_one() {
  local name="$1"
  mkdir -p "$work/$name/corpus" "build-fuzz/findings/$name"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  local rc=0
  "build-fuzz/fuzz/fuzz_$name" "$work/$name/corpus" \
    -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/findings/$name/" -print_final_stats=1 \
    >"$work/$name/log" 2>&1 || rc=$?
  echo "$rc" >"$work/$name/rc"
}

passed=0
failed=0
if [ "$fuzz_seconds" -gt 0 ]; then
  # As many targets at a time as there are cores.
  for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$name" &
  done
  wait
  for name in "${targets[@]}"; do
    rc="$(cat "$work/$name/rc")"
    runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)"
    if [ "$rc" -eq 0 ]; then
      passed=$((passed + 1))
      echo "fuzz_$name: passed, ${runs:-?} inputs in ${fuzz_seconds} s"
    else
      failed=$((failed + 1))
      echo "fuzz_$name: FAILED (exit $rc); last lines of its log:"
      tail -n 60 "$work/$name/log"
      echo "finding kept in build-fuzz/findings/$name/:"
      ls -l "build-fuzz/findings/$name/"
    fi
  done
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
