#!/usr/bin/env bash
# End-to-end cases of the screens around the match (options, controls and
# key configuration, welcome, login) in the real zubrik executable, each in
# a fresh per-user folder (ZUBRIK_HOME) with a 1024 x 768 window, where the
# screens' layout units are pixels:
#   options-kept  an option and the language changed in the options apply
#                 at once and are kept after a restart
#   rebind        a key rebound in the key configuration moves the paddle,
#                 and the binding is saved
#   login-name    the name typed in Login names the line of the game that
#                 follows, in the highscores of the same run and after a
#                 restart; the pause opens over the level-won panel
#   pad           welcome, login, options and controls with a pad alone
# Every run must end without a layout reporting a problem.
#
#   run_screens_e2e.sh CASE ZUBRIK SCRIPTS_DIR
#
# Needs a display (test.sh runs the suite under Xvfb); without one the case
# is skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
scripts=$3
. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

e2e_need_display

e2e_enter_work_dir zubrik-screens
settings_dir="$ZUBRIK_HOME/Kxsoft/Zubrik"
mkdir -p "$settings_dir"
# English whatever the machine's locale, in a window of 1024 x 768.
printf '<settings><language value="en"/><window_left value="0"/><window_top value="0"/><window_right value="1024"/><window_bottom value="768"/><window_maximized value="0"/></settings>' \
    >"$settings_dir/settings.dat"
export E2E_TIMEOUT=240

# The layouts load without messages ("FILE:LINE: ...").
layouts_quiet() {
    if grep -E 'layout_[a-z0-9_]+\.xml:[0-9]+:' err.txt >/dev/null; then
        fail "a layout reported problems"
    fi
}

case "$case_name" in
options-kept)
    run 0 --fixed-step --seed 3 --script "$scripts/screens_options_change.zs"
    layouts_quiet
    grep -q '<language value="de"/>' "$settings_dir/settings.dat" || fail "the language was not saved"
    grep -q '<sound value="0.250000"/>' "$settings_dir/settings.dat" || fail "the sound volume was not saved"
    run 0 --fixed-step --seed 3 --script "$scripts/screens_options_kept.zs"
    layouts_quiet
    ;;
rebind)
    run 0 --fixed-step --seed 3 --script "$scripts/screens_rebind.zs"
    layouts_quiet
    grep -q '<input_1p_left value="[0-9]*-[0-9]*-[0-9]*-[0-9]*-J"/>' "$settings_dir/settings.dat" ||
        fail "the new key was not saved"
    grep -q '<input_1p_right value="[0-9]*-[0-9]*-[0-9]*-[0-9]*-D"/>' "$settings_dir/settings.dat" ||
        fail "a key the pass did not reach lost its binding"
    grep -q '<input_pad1_0 value="3-0-1-0-Joy 1 Left"/>' "$settings_dir/settings.dat" ||
        fail "the keyboard's pass changed a pad's binding"
    ;;
login-name)
    run 0 --fixed-step --seed 5 --script "$scripts/screens_login_type.zs"
    layouts_quiet
    E2E_TIMEOUT=600 run 0 --bot --fixed-step --draw-every 8 --seed 5 --script "$scripts/screens_login_game.zs"
    layouts_quiet
    grep -q '<username value="Jasper"/>' "$settings_dir/settings.dat" || fail "the name was not saved"
    run 0 --fixed-step --seed 5 --script "$scripts/screens_login_kept.zs"
    layouts_quiet
    ;;
pad)
    run 0 --fixed-step --seed 3 --script "$scripts/screens_pad.zs"
    layouts_quiet
    ;;
*)
    fail "unknown case"
    ;;
esac
exit 0
