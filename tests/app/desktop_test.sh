#!/usr/bin/env bash
# The desktop conventions in a real window on a virtual X server (1280x720): F11 and
# Alt+Enter go full screen and back, F12 writes PNGs of the frame's size into the
# pictures folder without overwriting, and a saved window place comes back while one
# off every display is ignored.
set -euo pipefail
bin=$1
out=$2
scene="$(dirname "$0")/../../assets/rocket_scene.json"
rm -rf "$out"
mkdir -p "$out/home"
unset WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config"
unset XDG_PICTURES_DIR
x() { xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --scene "$scene" --dt 0.0166667 --seed 3 "$@"; }
size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
setting() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], "none"))' "$1" "$2"; }
fail() { echo "$1"; exit 1; }

key() { echo "{\"at\":$1,\"do\":\"key\",\"key\":\"$2\",\"state\":\"down\"}"; echo "{\"at\":$(($1 + 1)),\"do\":\"key\",\"key\":\"$2\",\"state\":\"up\"}"; }
{
  key 10 F11
  echo "{\"at\":20,\"do\":\"screenshot\",\"file\":\"$out/full.png\"}"
  echo '{"at":30,"do":"key","key":"LeftAlt","state":"down"}'
  key 31 Return
  echo '{"at":33,"do":"key","key":"LeftAlt","state":"up"}'
  echo "{\"at\":40,\"do\":\"screenshot\",\"file\":\"$out/back.png\"}"
  key 50 F12
  key 52 F12
} > "$out/keys.jsonl"
x --frames 70 --size 640x360 --script "$out/keys.jsonl" --prefs "$out/keys.json" > "$out/keys.txt" 2>&1 || { cat "$out/keys.txt"; fail "the keys run failed"; }
grep -q '^full screen on: 1280x720 pixels' "$out/keys.txt" || { cat "$out/keys.txt"; fail "F11 did not go full screen"; }
grep -q '^full screen off: 640x360 pixels' "$out/keys.txt" || { cat "$out/keys.txt"; fail "Alt+Enter did not come back"; }
[ "$(size "$out/full.png")" = 1280x720 ] || fail "full screen frame is $(size "$out/full.png")"
[ "$(size "$out/back.png")" = 640x360 ] || fail "windowed frame is $(size "$out/back.png")"
shots=("$out"/home/Pictures/fireworks-*.png)
[ "${#shots[@]}" = 2 ] || fail "F12 twice made ${#shots[@]} files: ${shots[*]}"
for s in "${shots[@]}"; do
  [ "$(size "$s")" = 640x360 ] || fail "$s is $(size "$s")"
  grep -qF "screenshot saved: $s" "$out/keys.txt" || fail "the console does not say where $s went"
done
[ "$(setting "$out/keys.json" WINDOW_W)x$(setting "$out/keys.json" WINDOW_H)" = 640x360 ] || fail "stored size is not the windowed one"

# The player's own pictures folder, as xdg-user-dir reports it.
mkdir -p "$XDG_CONFIG_HOME"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' > "$XDG_CONFIG_HOME/user-dirs.dirs"
key 5 F12 > "$out/shot.jsonl"
x --frames 20 --size 320x200 --script "$out/shot.jsonl" --prefs "$out/shot.json" > "$out/shot.txt" 2>&1 || { cat "$out/shot.txt"; fail "the shot run failed"; }
ls "$out"/home/Bilder/fireworks-*.png > /dev/null 2>&1 || { cat "$out/shot.txt"; fail "no screenshot in the configured pictures folder"; }

# A saved place comes back; one off every display is ignored and the window centred.
echo '{"WINDOW_X": 100, "WINDOW_Y": 60, "WINDOW_W": 500, "WINDOW_H": 300, "WINDOW_FULLSCREEN": 0}' > "$out/place.json"
x --frames 20 --prefs "$out/place.json" > "$out/place.txt" 2>&1 || { cat "$out/place.txt"; fail "the place run failed"; }
grep -q '^window open: 500x300 pixels' "$out/place.txt" || { cat "$out/place.txt"; fail "the saved size did not come back"; }
[ "$(setting "$out/place.json" WINDOW_X),$(setting "$out/place.json" WINDOW_Y)" = 100,60 ] ||
  fail "the saved place moved: $(cat "$out/place.json")"
echo '{"WINDOW_X": 5000, "WINDOW_Y": 60, "WINDOW_W": 500, "WINDOW_H": 300}' > "$out/off.json"
x --frames 20 --prefs "$out/off.json" > "$out/off.txt" 2>&1 || { cat "$out/off.txt"; fail "the off-screen run failed"; }
[ "$(setting "$out/off.json" WINDOW_X),$(setting "$out/off.json" WINDOW_Y)" = 390,210 ] ||
  fail "an off-screen place was not centred: $(cat "$out/off.json")"
echo "desktop conventions ok"
