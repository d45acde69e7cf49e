#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers)
# and runs each for a set time, seeded from tools/fuzz/seeds/<target> (read only: what
# the fuzzer finds new goes to a scratch corpus under build/, never into the tree).
# Prints executions and findings per target; exits 1 when anything was found.
#   bash scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(script scene settings callback native)
CXX=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
CC=${FUZZ_CC:-$(command -v clang-14 || command -v clang || true)}
if [ -z "$CXX" ]; then
  echo "fuzz: clang++ not found (scripts/setup.sh installs clang-14)" >&2
  exit 1
fi
dir="$here/build/fuzz"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$CC" \
  -DCMAKE_CXX_COMPILER="$CXX" -DFW_FUZZ=ON -DFW_TESTS=OFF > /dev/null
cmake --build "$dir" -j "${FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}" > /dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
found=0
printf '%-10s %12s %10s %9s\n' target executions exec/s findings
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  findings="$dir/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$dir/$t.log"
  # The seeds replay first; then -max_total_time of mutation.
  set +e
  "$dir/tools/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$here/tools/fuzz/seeds/$t" > "$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  n=$(find "$findings" -type f | wc -l)
  if [ "$rc" -ne 0 ] && [ "$n" -eq 0 ]; then n=1; fi
  printf '%-10s %12s %10s %9s\n' "$t" "${runs:-?}" "${rate:-?}" "$n"
  if [ "$n" -ne 0 ]; then
    found=1
    echo "fuzz: $t found something; see $log and $findings" >&2
    grep -m5 -E 'ERROR|SUMMARY|runtime error' "$log" >&2 || true
  fi
done
exit $found
