#!/usr/bin/env bash
# The tour of the screens: runs the built game through every screen with the
# scripts of tools/screens_tour/, at each window size, saves a screenshot of
# each screen into BUILD_DIR/screens/WIDTHxHEIGHT/, and lays the 1024 x 768
# ones out on a contact sheet (zubrik-screens-sheet) written to OUT.png.
#
#   tools/screens_tour.sh BUILD_DIR OUT.png [WIDTHxHEIGHT ...]
#
# Sizes default to 1024x768 and 1920x1080; OUT.png "-" draws no sheet, and
# without 1024x768 among the sizes there is none either. Every run of the
# game starts in a fresh per-user folder (English, the window at the top
# left) under its own Xvfb display, with fixed steps and a fixed seed, so
# the pictures are the same on every machine. A screen that is not reached
# in time ends the tour with the screen's name and the game's messages.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR OUT.png [WIDTHxHEIGHT ...]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
out=$2
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024x768 1920x1080)
tour=$(cd "$(dirname "${BASH_SOURCE[0]}")/screens_tour" && pwd)
zubrik=$build/zubrik
sheet_tool=$build/zubrik-screens-sheet
for program in "$zubrik" "$sheet_tool"; do
    [ -x "$program" ] || { echo "screens_tour: $program is missing; build it first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screens_tour: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
# The last level: the catalogue is scrambled, its levels are counted by
# their previews.
last_level=$(find "$build/res" -maxdepth 1 -name 'lvl_[0-9]*.png' | wc -l)
[ "$last_level" -gt 0 ] || { echo "screens_tour: no level previews in $build/res" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zubrik-tour.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null

# visit SIZE_DIR WIDTH HEIGHT NAME "SCRIPT..." SCREENSHOT... -- ARGS...: one
# run of the game with the scripts joined in order (and "quit" at the end),
# which must end normally, write every named screenshot and load every
# layout without a message; the screenshots go to SIZE_DIR.
visit() {
    local dir=$1 width=$2 height=$3 name=$4 scripts=$5
    shift 5
    local shots=()
    while [ "$1" != "--" ]; do
        shots+=("$1")
        shift
    done
    shift
    local run=$work/$name
    rm -rf "$run"
    mkdir -p "$run/home/Kxsoft/Zubrik"
    printf '<settings><language value="en"/><window_left value="0"/><window_top value="0"/><window_right value="%d"/><window_bottom value="%d"/><window_maximized value="0"/></settings>' \
        "$width" "$height" >"$run/home/Kxsoft/Zubrik/settings.dat"
    # The run's script is the named ones joined; `parts` says which lines
    # came from which, for the messages of a failed run.
    local parts="" first=1 lines
    : >"$run/tour.zs"
    for script in $scripts; do
        cat "$tour/$script.zs" >>"$run/tour.zs"
        lines=$(wc -l <"$run/tour.zs")
        parts="$parts $script.zs (lines $first-$lines)"
        first=$((lines + 1))
    done
    echo quit >>"$run/tour.zs"
    echo "screens_tour: ${width}x$height $name"
    local status=0
    (cd "$run" && ZUBRIK_HOME="$run/home" timeout 900 \
        xvfb-run -a -s "-screen 0 2560x1440x24" "$zubrik" --fixed-step --seed 5 --draw-every 8 \
        --script tour.zs "$@" >out.txt 2>err.txt) || status=$?
    local missing=()
    for shot in "${shots[@]}"; do
        [ -f "$run/$shot.png" ] || missing+=("$shot")
    done
    if [ "$status" -ne 0 ] || [ ${#missing[@]} -gt 0 ]; then
        echo "screens_tour: at ${width}x$height the $name run ended with status $status before reaching: ${missing[*]:-(all reached)}" >&2
        echo "  tour.zs joins$parts" >&2
        sed 's/^/  stderr: /' "$run/err.txt" | tail -n 20 >&2
        exit 1
    fi
    if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' "$run/err.txt" >&2; then
        echo "screens_tour: at ${width}x$height a layout reported problems in the $name run" >&2
        exit 1
    fi
    for shot in "${shots[@]}"; do
        mv "$run/$shot.png" "$dir/$shot.png"
    done
}

for size in "${sizes[@]}"; do
    if ! [[ "$size" =~ ^([1-9][0-9]{2,3})x([1-9][0-9]{2,3})$ ]]; then
        echo "screens_tour: a size is WIDTHxHEIGHT (e.g. 1024x768), not \"$size\"" >&2
        exit 2
    fi
    width=${BASH_REMATCH[1]}
    height=${BASH_REMATCH[2]}
    dir=$build/screens/$size
    mkdir -p "$dir"
    visit "$dir" "$width" "$height" menus "menus" \
        intro welcome login title options controls key_config --
    visit "$dir" "$width" "$height" highscores "enter_title highscores" highscores --
    visit "$dir" "$width" "$height" achievements "enter_title achievements" achievements --
    visit "$dir" "$width" "$height" level_select "enter_title level_select" level_select shutter --
    visit "$dir" "$width" "$height" match "match" match pause level_won -- --play 1 --bot
    visit "$dir" "$width" "$height" game_over "game_over" game_over -- --play 1
    visit "$dir" "$width" "$height" duel "duel" duel_countdown duel duel_round -- --players 2 --play 1 --bot
    visit "$dir" "$width" "$height" finish "finish" finish -- --play "$last_level" --bot
    echo "screens_tour: the screenshots are in $dir"
done

# The sheet: the 1024 x 768 screens in the order a player meets them.
[ "$out" != "-" ] || exit 0
shots=$build/screens/1024x768
[ -d "$shots" ] && printf '%s\n' "${sizes[@]}" | grep -qx 1024x768 || exit 0
"$sheet_tool" --font "$build/res/fonts/DejaVuSans.ttf" --columns 4 --width 480 "$out" \
    "$shots/intro.png" "Intro" \
    "$shots/welcome.png" "Welcome" \
    "$shots/login.png" "Login for online scores" \
    "$shots/title.png" "Title" \
    "$shots/options.png" "Options" \
    "$shots/controls.png" "Controls" \
    "$shots/key_config.png" "Key configuration" \
    "$shots/highscores.png" "Highscores" \
    "$shots/achievements.png" "Achievements" \
    "$shots/level_select.png" "Level select" \
    "$shots/shutter.png" "A level's start" \
    "$shots/match.png" "One player" \
    "$shots/pause.png" "Pause" \
    "$shots/level_won.png" "Level cleared" \
    "$shots/game_over.png" "Game over" \
    "$shots/duel_countdown.png" "Duel: the countdown" \
    "$shots/duel.png" "Duel" \
    "$shots/duel_round.png" "Duel: a round won" \
    "$shots/finish.png" "Every level cleared"
echo "screens_tour: wrote $out ($(stat -c %s "$out") bytes)"
