#!/usr/bin/env bash
# End-to-end check of the match's screens in the real zubrik executable: a
# one-player match loads its layouts without a message, its head-up display
# shows the score, and losing every ball brings up the game-over panel with
# the final score. Runs in a fresh per-user folder (ZUBRIK_HOME) and working
# folder, both removed afterwards; the window is 640 x 480.
#
#   run_hud_e2e.sh ZUBRIK PNG_REGION SCRIPTS_DIR
#
# Needs a display (test.sh runs the suite under Xvfb); without one the case
# is skipped (exit status 77).
set -u
zubrik=$1
region=$2
scripts=$3

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "SKIP: no display" >&2
    exit 77
fi

case_name=hud
. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_enter_work_dir zubrik-hud
mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="640"/><window_bottom value="480"/><window_maximized value="0"/></settings>' \
    >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"

E2E_TIMEOUT=600 run 0 --play 1 --fixed-step --seed 5 --script "$scripts/hud_game_over.zs"
# The layout reader reports problems as "FILE:LINE: ...".
if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' err.txt >/dev/null; then
    fail "a layout reported problems"
fi
grep -q '^zubrik: match ended at level 1 with scores' out.txt || fail "the match did not end"
[ -f hud.png ] && [ -f over.png ] || fail "a screenshot is missing"
# The score "0" in warm white on the score plate at the top left (the
# layout's 1024 x 768 units at 640 x 480 pixels).
"$region" hud.png 20 18 75 40 255 244 192 40 12 || fail "the head-up display shows no score"
# The game-over panel: its blue in the middle and the final score in gold.
"$region" over.png 200 180 440 300 30 40 100 40 2000 || fail "no game-over panel"
"$region" over.png 240 215 400 280 255 225 140 60 30 || fail "the game-over panel shows no score"
exit 0
