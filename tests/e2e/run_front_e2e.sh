#!/usr/bin/env bash
# End-to-end cases of the front screens (intro, title, finish) in the real
# zubrik executable, in a fresh per-user folder (ZUBRIK_HOME) and working
# folder, both removed afterwards (helpers in e2e_common.sh).
#
#   run_front_e2e.sh CASE ZUBRIK SCRIPTS_DIR PNG_REGION
#
# Cases:
#   front-door  start -> intro -> title -> level 1 through the play button
#               -> the match's quit -> back to the title (1024 x 768)
#   pad         the same way, and the title's highscores, with a pad alone
#   size-1024   the intro and the title at 1024 x 768
#   size-2560   the intro and the title at 2560 x 1080 (21:9)
# Every case fails on an OpenGL error ("game gl-check" in the scripts) and
# on a layout message. Each needs a display (test.sh runs the suite under
# Xvfb); without one the case is skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
scripts=$3
region=$4
. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

e2e_need_display

e2e_enter_work_dir zubrik-front
mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
# window WIDTH HEIGHT: the window's size at the top left of the display.
window() {
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="%d"/><window_bottom value="%d"/><window_maximized value="0"/></settings>' \
        "$1" "$2" >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
}
# no_layout_messages: the layout reader reports problems as "FILE:LINE: ...".
no_layout_messages() {
    if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' err.txt >/dev/null; then
        fail "a layout reported problems"
    fi
}
export E2E_TIMEOUT=240

case "$case_name" in
front-door)
    window 1024 768
    run 0 --fixed-step --seed 5 --script "$scripts/front_door.zs"
    no_layout_messages
    # The title's play button (its blue) where the script clicks it.
    "$region" title.png 270 262 470 282 40 60 150 60 500 || fail "no play button on the title"
    "$region" title_again.png 270 262 470 282 40 60 150 60 500 || fail "no title after the match"
    ;;
pad)
    window 1024 768
    run 0 --fixed-step --seed 5 --script "$scripts/front_pad.zs"
    no_layout_messages
    ;;
size-1024)
    window 1024 768
    run 0 --fixed-step --seed 5 --script "$scripts/front_sizes.zs"
    no_layout_messages
    "$region" title.png 270 262 470 282 40 60 150 60 500 || fail "no play button on the title"
    ;;
size-2560)
    window 2560 1080
    run 0 --fixed-step --seed 5 --script "$scripts/front_sizes.zs"
    no_layout_messages
    [ -f title.png ] || fail "no screenshot of the title"
    ;;
*)
    fail "unknown case"
    ;;
esac
exit 0
