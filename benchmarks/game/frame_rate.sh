#!/usr/bin/env bash
# Frame rate of the match in the real game (not part of CI): each scene runs
# the release build in a 1024 x 768 window for a fixed number of frames with
# the built-in player on every seat, fixed steps and no frame pacing, and
# prints the game's "--stats" line (fps_p50 is the median frame rate, cpu_ms
# the engine's and the game's own processor time per frame) and its triangle
# counts.
#
#   benchmarks/game/frame_rate.sh [BUILD_DIR] [SCENE...]
#
# Scenes (default: all):
#   typical     one player on level 3
#   duel        two players on level 3
#   heavy-duel  two players on the fullest level (13), where every half
#               second both fields lose two bricks at once ("game burst 2"),
#               so that pieces fall and debris flies all the time
# Runs under Xvfb when no display is set. Quote the figures of a quiet
# machine: the renderer's threads share the processors with everything else.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(typical duel heavy-duel)
if [ ! -x "$build/zubrik" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF \
        -DZUBRIK_BUILD_BENCHMARKS=OFF >/dev/null && cmake --build "$build" -j "$(nproc)" >/dev/null || exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zubrik-fps.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZUBRIK_HOME="$work/home" ALSOFT_DRIVERS=null
mkdir -p "$ZUBRIK_HOME/Kxsoft/Zubrik"
printf '<settings><window_left value="0"/><window_top value="0"/><window_right value="1024"/><window_bottom value="768"/><window_maximized value="0"/></settings>' \
    >"$ZUBRIK_HOME/Kxsoft/Zubrik/settings.dat"
wrap=()
if [ -z "${DISPLAY:-}" ]; then
    wrap=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

# The heavy scene's script: the match starts, then a burst every 30 frames.
{
    echo "wait-state 7 600"
    for _ in $(seq 1 40); do
        echo "game burst 2"
        echo "wait 30"
    done
} >"$work/bursts.zs"

status=0
for scene in "${scenes[@]}"; do
    case "$scene" in
    typical) args=(--play 3) ;;
    duel) args=(--players 2 --play 3) ;;
    heavy-duel) args=(--players 2 --play 13 --script "$work/bursts.zs") ;;
    *)
        echo "frame_rate: unknown scene '$scene'" >&2
        status=2
        continue
        ;;
    esac
    echo "== $scene"
    "${wrap[@]}" "$build/zubrik" "${args[@]}" --bot --fixed-step --seed 5 --frames 1200 --stats \
        >"$work/out.txt" 2>"$work/err.txt" || { cat "$work/err.txt" >&2; status=1; }
    grep -E '^(frames=|zubrik: triangles)' "$work/out.txt"
done
exit $status
