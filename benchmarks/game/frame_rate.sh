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
#   heavy-duel  two players on the fullest level (24), where every half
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
. "$root/scripts/unattended.sh"
unattended_build "$root" "$build"

unattended_home fps 1024 768 1280x1024x24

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
    heavy-duel) args=(--players 2 --play 24 --script "$work/bursts.zs") ;;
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
