#!/usr/bin/env bash
# Renders every catalogue firework at its best moment (1280x720 unless SIZE says
# otherwise) into build/shots/ or OUT, as the player sees it: picked on the empty stage,
# tapped, watched from the camera rig. The moment is searched in each firework's window
# of frames: small frames every 4th frame, then every frame round the best of those,
# each scored by contact_sheet.py --best. The flash of a firecracker lasts a few frames,
# so a fixed frame misses it.
#   DAY=1        shoots by day (N before the tap), at the moments the night shows
#   ONLY="1 5"   shoots these catalogue numbers only
# Usage: tools/shoot_catalogue.sh [path/to/fireworks]
#        tools/shoot_catalogue.sh --sheets [path/to/fireworks]
# --sheets shoots all by night and six by day, and tiles them into docs/catalogue.png
# and docs/catalogue_day.png.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sheets=0
if [[ ${1:-} == --sheets ]]; then sheets=1; shift; fi
bin=${1:-$here/build/release/fireworks}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs one script: catalogue firework $1 (root object $2) picked and tapped, $3 the
# extra lines, $4 frames to run, $5 the size.
run() {
  { echo "{\"at\":5,\"do\":\"pick\",\"id\":$1}"
    echo "{\"at\":30,\"do\":\"click\",\"object\":\"$2\"}"
    printf '%s' "$3"; } > "$tmp/s.jsonl"
  "$bin" --headless --frames "$4" --dt 0.0166667 --seed 7 --size "$5" \
    --scene "$here/assets/stage.json" --script "$tmp/s.jsonl" --prefs "$tmp/prefs.json" > /dev/null
}

# Prints the best frame of firework $1 ($2) between frames $3 and $4.
moment() {
  local id=$1 name=$2 from=$3 to=$4 step=4 lines f best
  local first=$3 last=$4
  for pass in coarse fine; do
    rm -rf "$tmp/c" && mkdir -p "$tmp/c"
    lines=""
    for ((f = from; f <= to; f += step)); do
      lines+="{\"at\":$f,\"do\":\"screenshot\",\"file\":\"$tmp/c/$(printf %05d "$f").png\"}"$'\n'
    done
    run "$id" "$name" "$lines" $((to + 1)) 320x180
    best=$(python3 "$here/tools/contact_sheet.py" --best "$tmp"/c/*.png)
    best=$(basename "$best" .png)
    best=$((10#$best))
    from=$((best - step + 1 > from ? best - step + 1 : from)) to=$((best + step - 1 < to ? best + step - 1 : to)) step=1
  done
  if ((best - first < 4 || last - best < 4)); then
    echo "warning: firework $id is best at frame $best, at the edge of its window $first-$last" >&2
  fi
  echo "$best"
}

# Writes firework $1 ($2) at frame $3 to $4, by day when $5 is 1.
shoot() {
  local lines=""
  if [[ $5 == 1 ]]; then
    lines+='{"at":20,"do":"key","key":"N","state":"down"}'$'\n''{"at":21,"do":"key","key":"N","state":"up"}'$'\n'
  fi
  lines+="{\"at\":$3,\"do\":\"screenshot\",\"file\":\"$4\"}"$'\n'
  run "$1" "$2" "$lines" $(($3 + 1)) "${SIZE:-1280x720}"
}

# id  root-object    file             window of frames to search.
table=$(cat <<'TABLE'
1 RocketRed rocket_red 440 560
2 RocketBlue rocket_blue 450 570
3 RocketWillow rocket_willow 480 620
4 RocketCrackle rocket_crackle 470 600
15 RocketPalm rocket_palm 500 640
5 Battery25 battery_25 560 1000
6 BatteryRandom battery_random 480 940
7 BatteryFinale battery_finale 700 1260
18 BatteryFan battery_fan 420 680
8 Firecracker firecracker 180 260
9 Dynamite dynamite 260 340
10 Spinner spinner 360 480
11 SmokeBomb smoke_bomb 650 1000
17 SmokeViolet smoke_violet 650 1000
12 Candle candle 460 580
16 CandleCrackle candle_crackle 440 560
13 Confetti confetti 50 170
14 Sparkler sparkler 360 440
TABLE
)
# The day sheet: a rocket, two cakes, both smoke bombs and the sparkler.
day_ids=" 1 5 18 11 17 14 "

if [[ $sheets == 1 ]]; then
  night=() day=()
  mkdir -p "$tmp/shots"
  while read -r id name file from to; do
    f=$(moment "$id" "$name" "$from" "$to")
    shoot "$id" "$name" "$f" "$tmp/shots/$file.png" 0
    night+=("$tmp/shots/$file.png")
    if [[ $day_ids == *" $id "* ]]; then
      shoot "$id" "$name" "$f" "$tmp/shots/${file}_day.png" 1
      day+=("$tmp/shots/${file}_day.png")
    fi
    echo "$file: frame $f"
  done <<< "$table"
  # Both within 960 x 540, as pictures in the docs are.
  python3 "$here/tools/contact_sheet.py" "$here/docs/catalogue.png" 5 7 "${night[@]}"
  python3 "$here/tools/contact_sheet.py" "$here/docs/catalogue_day.png" 3 5 "${day[@]}"
  ls -l "$here/docs/catalogue.png" "$here/docs/catalogue_day.png"
  exit 0
fi

out=${OUT:-$here/build/shots}
mkdir -p "$out"
while read -r id name file from to; do
  if [[ -n ${ONLY:-} && " $ONLY " != *" $id "* ]]; then continue; fi
  f=$(moment "$id" "$name" "$from" "$to")
  if [[ ${DAY:-0} == 1 ]]; then
    shoot "$id" "$name" "$f" "$out/${file}_day.png" 1
    echo "${file}_day.png (frame $f)"
  else
    shoot "$id" "$name" "$f" "$out/$file.png" 0
    echo "$file.png (frame $f)"
  fi
done <<< "$table"
