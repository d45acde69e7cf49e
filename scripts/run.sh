#!/usr/bin/env bash
# Installs what is missing, builds the game in build/release (the same Release
# tree, with the same options, that scripts/test.sh builds and tests) and starts
# it in a window. Extra arguments go to the game, e.g. `scripts/run.sh --size 1920x1080`.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# The JDK of the JVM host (--host jvm), for CMake's FindJNI and the game.
export JAVA_HOME=${JAVA_HOME:-/usr/lib/jvm/java-17-openjdk-$(dpkg --print-architecture 2>/dev/null || echo amd64)}
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_WERROR=ON -DFW_TESTS=ON > /dev/null
cmake --build "$here/build/release" --target fireworks
exec "$here/build/release/fireworks" "$@"
