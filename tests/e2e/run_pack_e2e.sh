#!/usr/bin/env bash
# End-to-end run of a player's level pack in the real zubrik executable: the
# example pack of docs/ installed into a scratch XDG data folder, the
# settings in a scratch XDG configuration folder (ZUBRIK_HOME unset, so the
# game resolves both as an installed game does), both removed afterwards.
# The window is 1024 x 768 and the texts English.
#
#   run_pack_e2e.sh CASE ZUBRIK SCRIPTS_DIR
#
# Cases:
#   play-pack  title -> level select -> the set row -> the example pack ->
#              its first level, which the bot clears; the level is the
#              pack's "Welcome", its score lands in the pack's own table
#              and none in the campaign's
#   finish-pack  the pack's last level, open from the start, chosen and
#              cleared: the finish screen congratulates on the pack
# Needs a display (test.sh runs the suite under Xvfb); without one the case
# is skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
scripts=$3
pack_source="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../docs/example-pack" && pwd)"

. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_need_display

e2e_enter_work_dir zubrik-pack
unset ZUBRIK_HOME
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/Kxsoft/Zubrik" "$XDG_DATA_HOME/zubrik/levels"
cp -r "$pack_source" "$XDG_DATA_HOME/zubrik/levels/example"
printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="1024"/><window_bottom value="768"/><window_maximized value="0"/><language value="en"/></settings>' \
    >"$XDG_CONFIG_HOME/Kxsoft/Zubrik/settings.dat"

case "$case_name" in
play-pack)
    E2E_TIMEOUT=600 run 0 --fixed-step --seed 5 --bot --draw-every 8 --script "$scripts/pack_play.zs"
    [ -f pack_select.png ] || fail "no screenshot"
    [ -f "$XDG_CONFIG_HOME/Kxsoft/Zubrik/leaderboards.dat" ] || fail "the scores were not saved"
    ;;
finish-pack)
    E2E_TIMEOUT=600 run 0 --fixed-step --seed 5 --bot --draw-every 8 --script "$scripts/pack_finish.zs"
    [ -f pack_finish.png ] || fail "no screenshot"
    ;;
*)
    fail "unknown case"
    ;;
esac
# The example pack reads without a message; no layout reported problems.
if grep -F "$XDG_DATA_HOME" err.txt >/dev/null; then
    fail "the example pack gave messages"
fi
if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' err.txt >/dev/null; then
    fail "a layout reported problems"
fi
exit 0
