#!/usr/bin/env bash
# The long forms of the standing suite, on the release build: an hour of random play
# (FW_SOAK_MINUTES, default 60) and 1000 kills mid-save (FW_KILL_ROUNDS). A failing
# soak prints the seed that reproduces it (FW_SOAK_SEED).
#   bash scripts/soak.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build/release"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFW_TESTS=ON > /dev/null
cmake --build "$dir" -j "${SOAK_JOBS:-4}" --target fireworks app_tests engine_tests > /dev/null
FW_SOAK_SEED=${FW_SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')} \
  FW_SOAK_MINUTES=${FW_SOAK_MINUTES:-60} "$dir/tests/app_tests" --gtest_filter='Soak.*' --gtest_brief=1
FW_KILL_ROUNDS=${FW_KILL_ROUNDS:-1000} "$dir/tests/engine_tests" --gtest_filter='SettingsKill.*' --gtest_brief=1
