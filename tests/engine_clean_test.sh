#!/usr/bin/env bash
# The engine check must catch what it is there for: a copy of the engine and the
# templates passes as it is, and fails once a game include, a game sound name or a
# template name is planted in one of its files.
# Usage: engine_clean_test.sh ENGINE_CLEAN SOURCE_DIR SCRATCH_DIR
set -euo pipefail
check=$1
src=$2
out=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

fresh() {
  rm -rf "$out"
  mkdir -p "$out/src" "$out/assets"
  cp -r "$src/src/engine" "$out/src/engine"
  cp -r "$src/assets/templates" "$out/assets/templates"
}

fresh
"$check" "$out" > /dev/null || fail "the unchanged copy does not pass"

plant() {  # plant FILE LINE: expect the check to fail and to name the file
  local file=$1 line=$2
  fresh
  printf '%s\n' "$line" >> "$out/src/engine/$file"
  set +e
  report=$("$check" "$out")
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "planting '$line' in $file: exit $rc, not 1"
  grep -q "src/engine/$file:" <<< "$report" || fail "planting '$line' in $file: the report does not name the file: $report"
  echo "caught: $line"
}
plant scene/World.cpp '#include "effects/rocket.h"'
plant math/Color.h '#include <core/GameTypes.h>'
plant audio/AudioSystem.cpp 'static const char* kHiss = "fuse_hiss";'
plant assets/SceneLoader.cpp '// e.g. "rocket_red"'
echo "engine check ok"
