#!/usr/bin/env bash
# Runs one end-to-end case of a match in the real zubrik executable, in a
# fresh per-user folder (ZUBRIK_HOME) and working folder, both removed
# afterwards (helpers in e2e_common.sh).
#
#   run_match_e2e.sh CASE ZUBRIK SCRIPTS_DIR PNG_REGION
#
# Cases:
#   bot-clears     --play 1 --bot clears level 1
#   duel           --players 2 --bot plays (level 1) to a round result
#   burst          the script's "game burst N" during a duel; an unknown game
#                  command fails the run
#   pause          Esc opens the pause screen, Esc again resumes
#   pause-click    in a window of an uncommon shape the head-up display's
#                  pause button is drawn where a click on it opens the
#                  pause screen
#   background     losing the focus or being minimised opens the pause
#                  screen; the screen saver is held off only during play
#   game-over      losing every ball ends at the game-over panel
#   finish         clearing the last level leads to the finish screen,
#                  and a pad's okay from there to the title
#   record-replay  a recorded bot run replays to the same score and frame
#   held-press     a pad button held into the level does not launch the ball
#                  until it was let go
#   launch-keys    Space launches the ball; the launch hint shows until then
#   quick-click    with the pointer captured, a click shorter than a frame
#                  launches the ball
#   pause-captured with the pointer captured, a click on the head-up
#                  display's pause button pauses without launching the
#                  ball, and a click off the button launches it
#   bot-pause      Esc pauses a bot's match until Esc again
#   shutter-wide   in a 21:9 window the level's shutter covers the whole
#                  window (its bricks in the side margins too) and shows
#                  the level's name under its number
# Each needs a display (test.sh runs the suite under Xvfb); without one the
# case is skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
scripts=$3
region=$4
. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

e2e_need_display

e2e_enter_work_dir zubrik-match
# A small window at a fixed place. The long bot runs draw only every eighth
# frame: the game still runs every frame, so they end exactly as when every
# frame is drawn, in a fraction of the time software rendering needs.
mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="160"/><window_bottom value="120"/><window_maximized value="0"/></settings>' \
    >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
fast=(--fixed-step --draw-every 8)
export E2E_TIMEOUT=240

case "$case_name" in
bot-clears)
    run 0 --play 1 --bot "${fast[@]}" --seed 5 --levels 1 --frames 30000
    grep -q '^zubrik: level 1 cleared in' out.txt || fail "level 1 was not cleared"
    ;;
duel)
    run 0 --players 2 --play 1 --bot "${fast[@]}" --seed 5 --levels 1 --frames 40000 --script "$scripts/match_duel.zs"
    grep -q '^zubrik: round won by player [12], [01] : [01]$' out.txt || fail "no round result"
    ;;
burst)
    run 1 --players 2 --play 1 --bot --fixed-step --seed 5 --frames 2000 --script "$scripts/match_burst.zs"
    grep -q 'match_burst.zs:9: game fly away failed: the match knows "burst N"' err.txt ||
        fail "the unknown game command was not reported"
    [ "$(grep -c 'failed' err.txt)" -eq 1 ] || fail "a burst failed"
    ;;
pause)
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_pause.zs"
    ;;
held-press)
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_held_press.zs"
    ;;
launch-keys)
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_launch_keys.zs"
    ;;
quick-click)
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="160"/><window_bottom value="120"/><window_maximized value="0"/><mouseinwindow value="1"/></settings>' \
        >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_quick_click.zs"
    ;;
pause-captured)
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="640"/><window_bottom value="480"/><window_maximized value="0"/><mouseinwindow value="1"/></settings>' \
        >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_pause_captured.zs"
    ;;
bot-pause)
    run 0 --play 1 --bot --fixed-step --seed 5 --script "$scripts/match_bot_pause.zs"
    ;;
shutter-wide)
    # 1260 x 540 (21:9): the screens are laid out in the middle 960 x 540.
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="1260"/><window_bottom value="540"/><window_maximized value="0"/></settings>' \
        >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
    run 0 --play 5 --fixed-step --seed 5 --script "$scripts/match_shutter_wide.zs"
    # The shutter's blue bricks in both side margins, top to bottom.
    for margin in "0 0 140 540" "1120 0 1260 540"; do
        # shellcheck disable=SC2086
        "$region" shutter.png $margin 75 85 135 40 8000 || fail "the shutter leaves the margin $margin uncovered"
    done
    # The name ("Alien") in its warm yellow under the number.
    "$region" shutter.png 560 310 700 350 255 232 160 40 150 || fail "no level name under the number"
    ;;
pause-click)
    # 3:1, wider than 16:9: the screen is drawn in a centred viewport.
    printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="480"/><window_bottom value="160"/><window_maximized value="0"/></settings>' \
        >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_pause_click.zs"
    # The button's blue where the script clicks it (115, 150).
    "$region" hud.png 103 147 129 154 37 57 139 30 80 || fail "the pause button is not drawn where it is clicked"
    ;;
background)
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_background.zs"
    ;;
game-over)
    run 0 --play 1 --fixed-step --seed 5 --script "$scripts/match_game_over.zs"
    grep -q '^zubrik: match ended at level 1 with scores' out.txt || fail "the match did not end"
    ;;
finish)
    # The catalogue is scrambled: its levels are counted by their previews.
    last=$(ls "$(dirname "$zubrik")"/res/lvl_[0-9]*.png 2>/dev/null | wc -l)
    [ "$last" -gt 0 ] || fail "no level previews next to $zubrik"
    run 0 --play "$last" --bot "${fast[@]}" --seed 5 --frames 60000 --script "$scripts/match_finish.zs"
    grep -q "^zubrik: level $last cleared in" out.txt || fail "level $last was not cleared"
    grep -q '^zubrik: every level cleared$' out.txt || fail "the last level did not lead to the finish"
    ;;
record-replay)
    run 0 --play 1 --bot --seed 11 --frames 900 --record rec.zs
    grep -q '^zubrik: match ended' out.txt || fail "the recorded run did not report its end"
    grep '^zubrik: match ended' out.txt >recorded.txt
    grep -q '^key down' rec.zs || fail "nothing was recorded"
    run 0 --play 1 --seed 11 --fixed-step --script rec.zs
    grep '^zubrik: match ended' out.txt >replayed.txt
    cmp -s recorded.txt replayed.txt || fail "the replay ended differently: $(cat recorded.txt) / $(cat replayed.txt)"
    ;;
*)
    fail "unknown case"
    ;;
esac
exit 0
