#!/usr/bin/env bash
# ThreadSanitizer over what crosses threads: the native message queue (posted from
# any thread, delivered on the main one), the asset workers, and the sound output
# with OpenAL's mixer thread (null driver). Exits non-zero on a race.
#   bash scripts/tsan.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$here/build/tsan"
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFW_TESTS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" > /dev/null
cmake --build "$dir" -j "${TSAN_JOBS:-4}" --target engine_tests backend_tests > /dev/null
"$dir/tests/engine_tests" --gtest_filter='NativeFlood.*:Frame.*Native*:AssetWarmer.*' --gtest_brief=1
"$dir/tests/backend_tests" --gtest_filter='OfflineAudio.*:ShowSound*.*:SoundInSpace*.*' --gtest_brief=1
echo "tsan: no race found"
