#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the release
# build that scripts/run.sh plays (build/release, warnings as errors), and in a
# build with address and undefined-behaviour sanitizers (build/asan); then the
# browser build and its test in headless Chromium (scripts/web.sh --test). Works
# without a display or a sound card. FW_JOBS caps the parallel jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# The JDK of the JVM host (--host jvm), for CMake's FindJNI and the game.
export JAVA_HOME=${JAVA_HOME:-/usr/lib/jvm/java-17-openjdk-$(dpkg --print-architecture 2>/dev/null || echo amd64)}
jobs=${FW_JOBS:-$(nproc 2>/dev/null || echo 2)}
# No sound card here: OpenAL's null driver keeps device probing quiet.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
# Mesa's and OpenAL's own start-up allocations are not ours to chase.
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build() {
  local dir=$1; shift
  cmake -S "$here" -B "$dir" -G Ninja -DFW_WERROR=ON -DFW_TESTS=ON "$@" > /dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== release build (build/release), warnings as errors"
build "$here/build/release" -DCMAKE_BUILD_TYPE=Release
echo "== sanitizer build (address, undefined behaviour)"
build "$here/build/asan" -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON
echo "== browser build (build/web) and its test in headless Chromium"
bash "$here/scripts/web.sh" --test
echo "== fuzz targets: seeds replayed, then 5 s of fuzzing each"
bash "$here/scripts/fuzz.sh" 5
echo "all tests passed"
