#!/usr/bin/env bash
# Runs one end-to-end case of the real zubrik executable in a fresh per-user
# folder (ZUBRIK_HOME) and a fresh working folder, both removed afterwards.
#
#   run_e2e.sh CASE ZUBRIK PNG_PROBE SCRIPTS_DIR
#
# Cases:
#   states         keys change the test screens; screenshots have each
#                  screen's colour; settings.dat holds the window geometry keys
#   pad            button 1 of a virtual game pad gives the okay command
#   input          pointer, wheel and text events reach the window harmlessly
#   bad-line       a script line that cannot be read: exit 2, nothing runs
#   failed-expect  a failed expect-state: exit 1 after the settings are saved
#   frames-stats   --frames stops the run; --stats prints its one line;
#                  --fps-limit holds the frame rate down
#   replay         two runs with --seed and --fixed-step give identical frames
# Every case but bad-line needs a display (test.sh runs the suite under Xvfb);
# without one they are skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
probe=$3
scripts=$4

if [ "$case_name" != bad-line ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "SKIP ($case_name): no display" >&2
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zubrik-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZUBRIK_HOME="$work/home"
mkdir -p "$ZUBRIK_HOME"
cd "$work" || exit 1
settings="$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"

fail() {
    echo "FAIL ($case_name): $*" >&2
    [ -f out.txt ] && sed 's/^/  stdout: /' out.txt >&2
    [ -f err.txt ] && sed 's/^/  stderr: /' err.txt >&2
    exit 1
}

# run EXPECTED_STATUS ARGS...: runs zubrik with a time limit.
run() {
    local expected=$1
    shift
    timeout 120 "$zubrik" "$@" >out.txt 2>err.txt
    local status=$?
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
}

case "$case_name" in
states)
    run 0 --test-states --fixed-step --seed 7 --script "$scripts/state_changes.zs"
    "$probe" red.png 255 0 0 || fail "red screen"
    "$probe" green.png 0 255 0 || fail "green screen"
    "$probe" blue.png 0 0 255 || fail "blue sub-state"
    [ -f "$settings" ] || fail "no settings.dat"
    for key in window_left window_top window_right window_bottom; do
        grep -q "<$key value=\"-\?[0-9][0-9]*\"/>" "$settings" || fail "settings.dat lacks a number for $key"
    done
    grep -q '<window_maximized value="0"/>' "$settings" || fail "settings.dat lacks window_maximized"
    ;;
pad)
    run 0 --test-states --fixed-step --script "$scripts/pad_okay.zs"
    ;;
input)
    run 0 --test-states --fixed-step --script "$scripts/input_mix.zs"
    ;;
bad-line)
    run 2 --test-states --script "$scripts/bad_line.zs"
    grep -q "bad_line.zs:3: " err.txt || fail "the message does not name line 3"
    grep -q "jump" err.txt || fail "the message does not give the reason"
    [ ! -e "$settings" ] || fail "the game ran"
    ;;
failed-expect)
    run 1 --test-states --fixed-step --script "$scripts/failed_expect.zs"
    grep -q "failed_expect.zs:2: expect-state 99 failed" err.txt || fail "no failure message"
    [ -f "$settings" ] || fail "settings.dat was not saved"
    ;;
frames-stats)
    run 0 --test-states --frames 5 --stats
    grep -Eq '^frames=5 update_ms_p50=[0-9.]+ update_ms_p99=[0-9.]+ render_ms_p50=[0-9.]+ render_ms_p99=[0-9.]+ fps=[0-9.]+$' out.txt ||
        fail "no statistics line"
    # A frame limit holds the loop back: 16 frames at 20 per second take at
    # least 0.75 s (the first frame starts the schedule), so the rate can only
    # come out at or below the limit, however fast or loaded the machine.
    run 0 --test-states --frames 16 --fps-limit 20 --stats
    fps=$(sed -n 's/.* fps=\([0-9.]*\)$/\1/p' out.txt)
    [ -n "$fps" ] || fail "no statistics line with a frame limit"
    awk -v f="$fps" 'BEGIN { exit !(f <= 21.5) }' || fail "--fps-limit 20 ran at $fps frames per second"
    run 2 --fps-limit fast
    grep -q "fps-limit" err.txt || fail "a bad --fps-limit is not reported"
    ;;
replay)
    printf 'wait 4\nscreenshot one.png\nwait 1\nquit\n' >replay.zs
    run 0 --test-states --fixed-step --seed 3 --script replay.zs
    mv one.png first.png
    run 0 --test-states --fixed-step --seed 3 --script replay.zs
    cmp -s first.png one.png || fail "the two runs drew different frames"
    ;;
*)
    fail "unknown case"
    ;;
esac
exit 0
