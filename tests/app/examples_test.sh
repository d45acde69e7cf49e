#!/usr/bin/env bash
# The first run of a new user, as written: the no-display message's command pasted
# into a shell lights a rocket, and every `build/release/fireworks` command of the
# README runs from the repository's folder, with the examples it names.
# Usage: examples_test.sh SOURCE_DIR BINARY SCRATCH_DIR
set -euo pipefail
src=$1
bin=$2
out=$3
rm -rf "$out"
mkdir -p "$out/hint" "$out/repo/build/release"
export XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state"
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the no-display hint, pasted
cd "$out/hint"
set +e
msg=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" 2>&1 >/dev/null)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "without a display the program exits with $rc, not 1: $msg"
hint=$(printf '%s\n' "$msg" | sed -n 's/^    //p' | head -1)
[ -n "$hint" ] || fail "no command in the no-display message: $msg"
echo "pasting: $hint"
bash -c "$hint" > /dev/null || fail "the pasted hint failed"
grep -q '"text":"点火"' trace.jsonl || fail "the pasted hint lit nothing (no 点火 in its trace)"

# Where the binary itself lies the hint must not name it bare (the shell would look
# for it on the PATH).
bindir=$(dirname "$(readlink -f "$bin")")
hint=$(cd "$bindir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" 2>&1 >/dev/null | sed -n 's/^    //p' | head -1 || true)
case "$hint" in
  ./*|/*) ;;
  *) fail "from the binary's own folder the hint names it bare: $hint" ;;
esac

# --- the README's commands, run in a folder laid out like the repository
cd "$out/repo"
ln -s "$src/examples" examples
ln -s "$src/assets" assets
ln -s "$bin" build/release/fireworks
# Indented lines that start a command, joined with their backslash continuations.
mapfile -t commands < <(awk '
  /^    build\/release\/fireworks/ { cmd = substr($0, 5); cont = (cmd ~ /\\$/); if (!cont) { print cmd; cmd = "" } ; next }
  cont { line = $0; sub(/^ +/, "", line); sub(/\\$/, "", cmd); cmd = cmd " " line; cont = (line ~ /\\$/); if (!cont) { print cmd; cmd = "" } }
' "$src/README.md")
[ "${#commands[@]}" -ge 3 ] || fail "the README shows ${#commands[@]} fireworks commands; expected the examples"
for c in "${commands[@]}"; do
  echo "running: $c"
  bash -c "$c" > /dev/null || fail "README command failed: $c"
done
for f in "$src"/examples/*.jsonl; do
  name=examples/$(basename "$f")
  printf '%s\n' "${commands[@]}" | grep -qF -- "$name" || fail "no README command runs $name"
done
grep -q '"text":"点火"' trace.jsonl || fail "one-rocket lit nothing"
for f in one-rocket.png battery-show.png orbit-start.png orbit-end.png battery-show.wav; do
  [ -s "$f" ] || fail "the examples made no $f"
done
[ "$(stat -c %s battery-show.wav)" -gt 1000000 ] || fail "battery-show.wav is too short for a show"
! cmp -s orbit-start.png orbit-end.png || fail "the camera orbit did not move the view"
echo "examples ok"
