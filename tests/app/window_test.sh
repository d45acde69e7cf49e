#!/usr/bin/env bash
# Starts the game in a real window on a virtual X server, lets the script click the
# rocket and take a screenshot through the window's own renderer, and checks that
# it quit cleanly and drew the scene.
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
cat > "$out/script.jsonl" <<JSON
{"at":5,"do":"screenshot","file":"$out/window.png"}
{"at":10,"do":"click","object":"Rocket"}
{"at":60,"do":"quit","code":0}
JSON
unset WAYLAND_DISPLAY
# The X, D-Bus and GLX libraries keep allocations past exit from modules they unload,
# which a leak checker cannot attribute; every other test checks our own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# ALSA first: where it finds no card it prints a screenful, which must stay off the
# console unless --verbose asks for it.
ALSOFT_DRIVERS=alsa,null xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --scene "$(dirname "$0")/../../assets/rocket_scene.json" --frames 200 --dt 0.0166667 --seed 3 --size 640x360 \
  --script "$out/script.jsonl" --trace "$out/trace.jsonl" --prefs "$out/prefs.json" > "$out/console.txt" 2>&1
cat "$out/console.txt"
grep -q '^window open: 640x360 pixels, GL renderer .*, sound: ' "$out/console.txt" || { echo "no window-open line"; exit 1; }
if grep -q 'ALSA lib\|AL lib' "$out/console.txt"; then echo "sound library noise on the console"; exit 1; fi
grep -q '"text":"点火"' "$out/trace.jsonl" || { echo "no ignition in the window run"; exit 1; }
grep -q '"kind":"exit","code":0' "$out/trace.jsonl" || { echo "no clean exit"; exit 1; }
[ -s "$out/window.png" ] || { echo "no screenshot from the window"; exit 1; }
echo "window run ok"
