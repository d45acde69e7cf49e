#!/usr/bin/env bash
# Installs the Debian 12 packages the game and its tests need. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  libopenal-dev libopenal1
  libstb-dev nlohmann-json3-dev libcli11-dev libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfreetype-dev fonts-wqy-microhei fonts-dejavu-core
  xvfb xauth xdotool sox
  clang-14 libclang-rt-14-dev
  openjdk-17-jdk-headless
  emscripten chromium
)
# The browser test's driver needs Node with npm; an installed Node (Debian's or another)
# is kept.
command -v npm >/dev/null || PKGS+=(nodejs npm)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO=sudo
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser test drives Chromium through playwright-core from the npm registry,
# kept in build/node (never committed).
here=$(cd "$(dirname "$0")/.." && pwd)
playwright=1.57.0
if [ "$(cat "$here/build/node/node_modules/playwright-core/package.json" 2>/dev/null | sed -n 's/^ *"version": "\(.*\)",$/\1/p')" != "$playwright" ]; then
  echo "setup: installing playwright-core $playwright into build/node"
  mkdir -p "$here/build/node"
  npm install --prefix "$here/build/node" --no-save --no-audit --no-fund --loglevel=error "playwright-core@$playwright" > /dev/null
fi
