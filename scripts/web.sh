#!/usr/bin/env bash
# The browser build: installs what is missing, builds the game with emscripten into
# build/web (fireworks.js, .wasm, .data and the page), then either serves it on
# 127.0.0.1 until interrupted (the default; FW_WEB_PORT picks the port, 8080) or,
# with --test, runs the browser test in headless Chromium and exits with its result.
# FW_JOBS caps the parallel jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=serve
case "${1:-}" in
  "") ;;
  --test) mode=test ;;
  *) echo "usage: scripts/web.sh [--test]" >&2; exit 2 ;;
esac
bash "$here/scripts/setup.sh"

# Debian's emcc keeps its cache under /usr/share, which a build must not write: ours
# starts as links to it and takes whatever emcc adds.
export EM_CACHE=${EM_CACHE:-$HOME/.cache/emscripten-3.1.6}
if [ ! -d "$EM_CACHE/sysroot" ]; then
  mkdir -p "$(dirname "$EM_CACHE")"
  rm -rf "$EM_CACHE.tmp"
  cp -al /usr/share/emscripten/cache "$EM_CACHE.tmp" 2>/dev/null || cp -a /usr/share/emscripten/cache "$EM_CACHE.tmp"
  rm -f "$EM_CACHE.tmp/cache.lock"
  mv "$EM_CACHE.tmp" "$EM_CACHE"
fi
# emcc's JavaScript tools need Debian's Node modules, which the Node on the PATH may not see.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

jobs=${FW_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Warnings are errors here as in the native builds.
emcmake cmake -S "$here" -B "$here/build/web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_WERROR=ON > /dev/null
cmake --build "$here/build/web" -j "$jobs"

if [ "$mode" = test ]; then
  # The desktop program's start-up goes next to the page's, when it is built.
  [ -x "$here/build/release/fireworks" ] && export FW_DESKTOP_BIN=${FW_DESKTOP_BIN:-$here/build/release/fireworks}
  NODE_PATH="$here/build/node/node_modules:$NODE_PATH" exec node "$here/web/test/browser_test.js" "$here/build/web"
fi
port=${FW_WEB_PORT:-8080}
echo "fireworks: serving build/web at http://127.0.0.1:$port/ (Ctrl+C stops)"
cd "$here/build/web"
exec python3 -m http.server --bind 127.0.0.1 "$port"
