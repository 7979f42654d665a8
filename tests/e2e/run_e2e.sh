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
#   script-errors  an empty --script name, a folder, a FIFO and a binary
#                  script: exit 2 at once with a message free of control bytes
#   unusable-home  settings that cannot be saved: one message, exit 0, and a
#                  FIFO in place of settings.dat neither blocks nor is replaced
#   unattended     --frames, --fixed-step, --bot and --record runs with
#                  settings that cannot be saved end by themselves, the
#                  message on standard error instead of in a box
#   hostile-geometry  window_left=-1, window_right=2147483647: the window
#                  opens on the display
#   hangup         SIGHUP ends the game like SIGTERM: the settings are saved
#   gl-check       the OpenGL error check at every frame's end is live in the
#                  game every case runs: an invalid draw issued on purpose
#                  (KX_GL_CHECK_SELFTEST=1) ends the run with status 70 and
#                  the error's name
#   bad-catalogue  a copy of the game whose levels.xml is missing, empty,
#                  garbled, a folder or a FIFO, or whose level image no longer
#                  matches the checksum: --play 1 says why on standard error
#                  and ends with status 3, never reporting a level cleared
# Every case but bad-line and script-errors needs a display (test.sh runs the suite under Xvfb);
# without one they are skipped (exit status 77).
set -u
case_name=$1
zubrik=$2
probe=$3
scripts=$4

if [ "$case_name" != bad-line ] && [ "$case_name" != script-errors ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "SKIP ($case_name): no display" >&2
    exit 77
fi

. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_enter_work_dir zubrik-e2e
settings="$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"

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
    grep -Eq '^frames=5 update_ms_p50=[0-9.]+ update_ms_p99=[0-9.]+ render_ms_p50=[0-9.]+ render_ms_p99=[0-9.]+ cpu_ms_p50=[0-9.]+ cpu_ms_p99=[0-9.]+ fps=[0-9.]+ fps_p50=[0-9.]+$' out.txt ||
        fail "no statistics line"
    # A frame limit holds the loop back: 16 frames at 20 per second take at
    # least 0.75 s (the first frame starts the schedule), so the rate can only
    # come out at or below the limit, however fast or loaded the machine.
    run 0 --test-states --frames 16 --fps-limit 20 --stats
    fps=$(sed -n 's/.* fps=\([0-9.]*\) .*/\1/p' out.txt)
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
script-errors)
    run 2 --test-states --script ""
    grep -q "option '--script' needs a file name" err.txt || fail "empty name: no message"
    mkdir folder.zs
    run 2 --test-states --script folder.zs
    grep -q "folder.zs: is a folder" err.txt || fail "folder: no message"
    mkfifo fifo.zs
    run 2 --test-states --script fifo.zs
    grep -q "fifo.zs: is not a regular file" err.txt || fail "FIFO: no message"
    printf 'wait 1\n\033]0;owned\007\n' >binary.zs
    run 2 --test-states --script binary.zs
    grep -q 'binary.zs:2: unknown command "\\x1B\]0;owned\\x07"' err.txt || fail "binary: no escaped message"
    LC_ALL=C grep -q "$(printf '[\001-\010\016-\037\177]')" err.txt && fail "control bytes reached the terminal"
    [ ! -e "$settings" ] || fail "the game ran"
    ;;
unusable-home)
    printf 'wait 2\nquit\n' >quit.zs
    rmdir "$ZUBRIK_HOME"
    printf 'not a folder' >"$ZUBRIK_HOME"
    run 0 --test-states --script quit.zs
    [ "$(grep -c "zubrik: cannot save the settings to $ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat: " err.txt)" -eq 1 ] ||
        fail "not exactly one message"
    rm -f "$ZUBRIK_HOME"
    mkdir -p "$(dirname "$settings")"
    mkfifo "$settings"
    run 0 --test-states --script quit.zs
    [ -p "$settings" ] || fail "the FIFO was replaced"
    grep -q "ignoring $settings: it is not a regular file" err.txt || fail "no word on the FIFO"
    grep -q "cannot save the settings to $settings: it is not a regular file" err.txt || fail "no save message"
    ;;
unattended)
    # Nobody answers a message box in these runs: a box would hold the run
    # until the time-out kills it.
    rmdir "$ZUBRIK_HOME"
    printf 'not a folder' >"$ZUBRIK_HOME"
    for options in "--frames 5" "--fixed-step --frames 5" "--bot --play 1 --frames 30" "--record rec.zs --frames 5"; do
        read -r -a arguments <<<"$options"
        E2E_TIMEOUT=90 run 0 "${arguments[@]}"
        [ "$(grep -c "cannot save the settings to $ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat: " err.txt)" -eq 1 ] ||
            fail "$options: not exactly one message"
    done
    ;;
hostile-geometry)
    printf 'wait 2\nquit\n' >quit.zs
    mkdir -p "$(dirname "$settings")"
    printf '<settings><window_left value="-1"/><window_top value="0"/><window_right value="2147483647"/><window_bottom value="600"/></settings>' >"$settings"
    run 0 --test-states --script quit.zs
    left=$(sed -n 's/.*<window_left value="\(-\?[0-9]*\)".*/\1/p' "$settings")
    right=$(sed -n 's/.*<window_right value="\(-\?[0-9]*\)".*/\1/p' "$settings")
    [ -n "$left" ] && [ -n "$right" ] || fail "no geometry saved"
    width=$((right - left))
    [ "$width" -ge 128 ] && [ "$width" -le 4096 ] && [ "$left" -ge 0 ] || fail "window $left..$right"
    ;;
hangup)
    printf 'wait 2\nscreenshot up.png\nwait 100000\n' >long.zs
    "$zubrik" --test-states --script long.zs >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 600); do [ -f up.png ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    [ -f up.png ] || { kill -9 "$pid" 2>/dev/null; fail "the game did not start"; }
    kill -HUP "$pid"
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "SIGHUP did not end the game"
    fi
    wait "$pid"
    [ -f "$settings" ] || fail "the settings were not saved"
    ;;
gl-check)
    printf 'wait 5\nquit\n' >quit.zs
    run 0 --test-states --script quit.zs
    KX_GL_CHECK_SELFTEST=1 run 70 --test-states --script quit.zs
    grep -q "render check: OpenGL error GL_INVALID_VALUE (0x0501) in frame 1" err.txt ||
        fail "the error is not named"
    ;;
bad-catalogue)
    # The program finds its data in the res/ beside it: a linked copy of the
    # game with a res/ of links, whose catalogue each case then spoils.
    mkdir game game/res
    ln "$zubrik" game/zubrik 2>/dev/null || cp "$zubrik" game/zubrik
    res=$(dirname "$zubrik")/res
    for entry in "$res"/*; do ln -s "$entry" "game/res/$(basename "$entry")"; done
    zubrik=$work/game/zubrik
    list=game/res/levels.xml
    for spoil in missing empty garbled folder fifo tampered; do
        rm -rf "$list" game/res/lvl_01.png
        ln -s "$res/lvl_01.png" game/res/lvl_01.png
        case "$spoil" in
        missing) says="cannot read the level catalogue" ;;
        empty) : >"$list"; says="cannot read the level catalogue" ;;
        garbled) printf '<<not a catalogue\001\002' >"$list"; says="holds no levels" ;;
        folder) mkdir "$list"; says="cannot read the level catalogue" ;;
        fifo) mkfifo "$list"; says="cannot read the level catalogue" ;;
        tampered)
            ln -s "$res/levels.xml" "$list"
            rm game/res/lvl_01.png
            cp "$res/lvl_02.png" game/res/lvl_01.png
            says="does not match its checksum: every level is sealed" ;;
        esac
        E2E_TIMEOUT=60 run 3 --play 1 --bot --fixed-step --frames 600
        grep -q "zubrik: .*$says" err.txt || fail "$spoil: no reason given"
        ! grep -q "cleared in" out.txt || fail "$spoil: a level was reported cleared"
    done
    ;;
*)
    fail "unknown case"
    ;;
esac
exit 0
