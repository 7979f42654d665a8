#!/usr/bin/env bash
# Start-up time of the real game (not part of CI): how long after the program
# is started its first screens are on show, in a 1024 x 768 window.
#
#   benchmarks/game/startup.sh [BUILD_DIR] [RUNS]
#
# Prints, for each of RUNS runs (default 7), two times in milliseconds from
# the moment the program is started:
#   intro  the intro's first frame is presented (the intro takes a key from
#          its next frame on);
#   title  the title's first frame is presented, with a key pressed as soon
#          as the intro takes it (the intro's closing shutter included).
# A frame counts as presented when the scripted screenshot of it exists; the
# screenshot adds the time to read back and encode one frame (about 25 ms).
# Needs Xvfb when no display is set. Quote the figures of a quiet machine.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-7}
. "$root/scripts/unattended.sh"
unattended_build "$root" "$build"
unattended_home startup 1024 768 1280x1024x24
if [ ${#wrap[@]} -gt 0 ]; then
    # One display for every run, so that no run pays for starting a server.
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
    export DISPLAY=:97
    sleep 1
fi

printf 'screenshot %s/intro.png\nwait 100000\n' "$work" >"$work/intro.zs"
printf 'wait 2\nkey down Space\nwait 1\nkey up Space\nwait-state 1 600\nscreenshot %s/title.png\nwait 100000\n' \
    "$work" >"$work/title.zs"

# time_until SCRIPT PICTURE: milliseconds from the start of the game until
# PICTURE exists; "-" when the game ended first.
time_until() {
    rm -f "$2"
    local start end pid
    start=$(date +%s%N)
    "$build/zubrik" --script "$1" >/dev/null 2>&1 &
    pid=$!
    while [ ! -f "$2" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ -f "$2" ]; then echo $(((end - start) / 1000000)); else echo -; fi
}

printf '| run | intro (ms) | title (ms) |\n|---|---|---|\n'
for run in $(seq "$runs"); do
    printf '| %s | %s | %s |\n' "$run" "$(time_until "$work/intro.zs" "$work/intro.png")" \
        "$(time_until "$work/title.zs" "$work/title.png")"
done
