#!/usr/bin/env bash
# Builds the benchmarks (release, build/bench) and runs them: once with every
# rasteriser thread, once with LP_NUM_THREADS=2 for the render rows, then the peers
# (bench/peers: Irrlicht's particles; fireworks-js in headless Chromium). Prints the table and writes it to
# docs/PERFORMANCE.md. Without a display the window rows run under xvfb-run. FW_JOBS
# caps the build's parallel jobs. The peers are installed here, not by setup.sh: the
# game and its tests never need them; a peer that cannot be installed leaves its row
# "not run".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# The JDK of the JVM host (--host jvm), for CMake's FindJNI and the game.
export JAVA_HOME=${JAVA_HOME:-/usr/lib/jvm/java-17-openjdk-$(dpkg --print-architecture 2>/dev/null || echo amd64)}

# Installs the Debian packages given that are missing, as root or with sudo.
install_debs() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo > /dev/null || { echo "bench: need root or sudo to install ${missing[*]}" >&2; return 1; }
    sudo=sudo
  fi
  echo "bench: installing the peers' ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_debs libirrlicht-dev || echo "bench: no Irrlicht; its row stays empty" >&2
install_debs chromium || echo "bench: no chromium; the fireworks-js row stays empty" >&2
# fireworks-js and playwright-core from the npm registry, at the versions in
# bench/peers/package.json, into build/peers (never into the source tree).
peers="$here/build/peers"
mkdir -p "$peers"
cp "$here/bench/peers/package.json" "$here/bench/peers/fireworks_js.mjs" "$peers/"
if command -v npm > /dev/null; then
  (cd "$peers" && npm install --no-audit --no-fund --loglevel=error > /dev/null) ||
    echo "bench: npm could not install fireworks-js; its row stays empty" >&2
else
  echo "bench: no npm; the fireworks-js row stays empty" >&2
fi
jobs=${FW_JOBS:-4}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
dir="$here/build/bench"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_BENCH=ON -DFW_TESTS=OFF > /dev/null
targets=(fw_bench fireworks)
grep -q '^build bench/fw_bench_irrlicht:' "$dir/build.ninja" && targets+=(fw_bench_irrlicht)
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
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
"$dir/bench/fw_bench" --benchmark_filter='-BM_Startup|BM_Hold55' --benchmark_out="$out/main.json" --benchmark_out_format=json
echo "== render rows, LP_NUM_THREADS=2"
LP_NUM_THREADS=2 "$dir/bench/fw_bench" --benchmark_filter='BM_Clear|BM_Render|BM_FinaleRender|BM_Hold55' \
  --benchmark_out="$out/two.json" --benchmark_out_format=json
if [ -x "$dir/bench/fw_bench_irrlicht" ]; then
  echo "== peer: Irrlicht's CPU particles against the full particle frame, one thread"
  "$dir/bench/fw_bench_irrlicht" --benchmark_out="$out/irrlicht.json" --benchmark_out_format=json
fi
if [ -d "$peers/node_modules/fireworks-js" ] && command -v chromium > /dev/null; then
  echo "== peer: fireworks-js in headless Chromium, the largest count at 55 fps"
  node "$peers/fireworks_js.mjs" "$out/fireworksjs.json" || echo "bench: the fireworks-js run failed" >&2
fi
echo "== the browser build: sizes and the first frame in headless Chromium, against the desktop's start-up"
FW_DESKTOP_BIN="$dir/fireworks" bash "$here/scripts/web.sh" --test > /dev/null &&
  cp "$here/build/web/browser-test.json" "$out/web.json" || echo "bench: the browser build did not run; its row stays empty" >&2
echo
python3 "$here/bench/table.py" "$here/docs/PERFORMANCE.md" "$out/main.json" "$out/two.json" "$out/startup.json" \
  "$out/irrlicht.json" "$out/fireworksjs.json" "$out/web.json"
