#!/usr/bin/env bash
# End-to-end runs of the level-select and achievements screens in the real
# zubrik executable, in a fresh per-user folder (ZUBRIK_HOME) and working
# folder, both removed afterwards; the window is 1024 x 768 and the texts
# English.
#
#   run_menu_e2e.sh CASE ZUBRIK SCRIPTS_DIR
#
# Cases:
#   level-select  title -> level select (keys wrap within the open level, the
#                 pointer cannot choose a locked one) -> level 1 -> back to
#                 the title through the pause menu
#   pad           both screens reached from the title and left with a game
#                 pad alone
# Needs a display (test.sh runs the suite under Xvfb); without one the case
# is skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
scripts=$3

e2e_need_display

. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_enter_work_dir zubrik-menu
mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="1024"/><window_bottom value="768"/><window_maximized value="0"/><language value="en"/></settings>' \
    >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"

case "$case_name" in
level-select)
    E2E_TIMEOUT=300 run 0 --fixed-step --seed 5 --script "$scripts/menu_level_select.zs"
    [ -f level_select.png ] || fail "no screenshot"
    ;;
pad)
    E2E_TIMEOUT=300 run 0 --fixed-step --seed 5 --script "$scripts/menu_pad.zs"
    [ -f achievements_pad.png ] || fail "no screenshot"
    ;;
*)
    fail "unknown case"
    ;;
esac
# The layout reader reports problems as "FILE:LINE: ...".
if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' err.txt >/dev/null; then
    fail "a layout reported problems"
fi
exit 0
