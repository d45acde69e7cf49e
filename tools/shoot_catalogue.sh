#!/usr/bin/env bash
# Renders every catalogue firework at the height of its show (1280x720 unless SIZE says
# otherwise) into docs/shots/ or OUT, as the
# player sees it: picked on the empty stage, tapped, watched from the camera rig.
# Usage: tools/shoot_catalogue.sh [path/to/fireworks]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/release/fireworks}
out=${OUT:-$here/docs/shots}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# id  root-object    file             frame of the picture
while read -r id name file frame; do
  cat > "$tmp/s.jsonl" <<JSON
{"at":5,"do":"pick","id":$id}
{"at":30,"do":"click","object":"$name"}
{"at":$frame,"do":"screenshot","file":"$out/$file.png"}
JSON
  "$bin" --headless --frames $((frame + 1)) --dt 0.0166667 --seed 7 --size "${SIZE:-1280x720}" \
    --scene "$here/assets/stage.json" --script "$tmp/s.jsonl" --prefs "$tmp/prefs.json" > /dev/null
  echo "$file.png"
done <<'TABLE'
1 RocketRed rocket_red 490
2 RocketBlue rocket_blue 500
3 RocketWillow rocket_willow 540
4 RocketCrackle rocket_crackle 530
5 Battery25 battery_25 640
6 BatteryRandom battery_random 640
7 BatteryFinale battery_finale 900
8 Firecracker firecracker 225
9 Dynamite dynamite 330
10 Spinner spinner 425
11 SmokeBomb smoke_bomb 700
12 Candle candle 520
13 Confetti confetti 90
14 Sparkler sparkler 400
15 RocketPalm rocket_palm 560
16 CandleCrackle candle_crackle 500
17 SmokeViolet smoke_violet 700
18 BatteryFan battery_fan 470
TABLE
