#!/usr/bin/env bash
# Builds the benchmarks (release, build/bench) and runs them: once with every
# rasteriser thread, once with LP_NUM_THREADS=2 for the render rows. Prints the table
# and writes it to docs/PERFORMANCE.md. Without a display the window rows run under
# xvfb-run. FW_JOBS caps the build's parallel jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
jobs=${FW_JOBS:-4}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
dir="$here/build/bench"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_BENCH=ON -DFW_TESTS=OFF > /dev/null
cmake --build "$dir" -j "$jobs" --target fw_bench fireworks
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    xvfb-run -a "$@"
  else
    "$@"
  fi
}
echo "== start-up, in a process of its own (children's peak memory counts the parent's)"
run "$dir/bench/fw_bench" --benchmark_filter='BM_Startup' --benchmark_out="$out/startup.json" --benchmark_out_format=json
echo "== benchmarks, every rasteriser thread"
"$dir/bench/fw_bench" --benchmark_filter='-BM_Startup' --benchmark_out="$out/main.json" --benchmark_out_format=json
echo "== render rows, LP_NUM_THREADS=2"
LP_NUM_THREADS=2 "$dir/bench/fw_bench" --benchmark_filter='BM_Clear|BM_Render|BM_FinaleRender' \
  --benchmark_out="$out/two.json" --benchmark_out_format=json
echo
python3 "$here/bench/table.py" "$here/docs/PERFORMANCE.md" "$out/main.json" "$out/two.json" "$out/startup.json"
