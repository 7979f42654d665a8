#!/usr/bin/env bash
# Soak run of the match (not part of CI): the built-in player plays every
# level of the catalogue on every difficulty, with fixed steps and no frame
# pacing, one run per level. Prints a table with, per level and difficulty,
# the game time to clear it, the lives lost and the longest time a ball went
# without touching the paddle or a breakable brick, plus the peak memory of
# the run; a run that crashes, hangs or does not clear its level is marked.
#
#   scripts/soak.sh [BUILD_DIR] [LEVEL...]
#
# BUILD_DIR defaults to build/release (built if needed); LEVELs (numbers in
# the catalogue's order) default to every level. SOAK_DIFFICULTIES chooses
# the difficulties (default "0 1 2").
#
# Runs under Xvfb when no display is set. Each run is limited to 20 minutes
# of game time (72000 frames) and 30 minutes of wall time.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
shift || true
chosen=("$@")
. "$root/scripts/unattended.sh"
unattended_build "$root" "$build"
levels=$(grep -o '<level ' "$build/res/levels.xml" 2>/dev/null | wc -l)
if [ "$levels" -eq 0 ]; then
    # A scrambled catalogue: count the level images instead.
    levels=$(ls "$build"/res/lvl_[0-9]*.png 2>/dev/null | wc -l)
fi
[ "$levels" -gt 0 ] || { echo "soak: no levels in $build/res" >&2; exit 1; }
[ ${#chosen[@]} -gt 0 ] || chosen=($(seq 1 "$levels"))

unattended_home soak 320 240 640x480x24

printf '| level | difficulty | result | time to clear (s) | lives lost | longest without a target (s) | peak memory (MB) |\n'
printf '|---|---|---|---|---|---|---|\n'
failures=0
for difficulty in ${SOAK_DIFFICULTIES:-0 1 2}; do
    for level in "${chosen[@]}"; do
        out="$work/out.txt"
        "${wrap[@]}" /usr/bin/time -f '%M' -o "$work/mem.txt" timeout 1800 "$build/zubrik" --play "$level" \
            --difficulty "$difficulty" --bot --fixed-step --fps-limit 0 --draw-every 8 --seed "$level" --levels 1 \
            --frames 72000 >"$out" 2>"$work/err.txt"
        status=$?
        mem=$(awk '{ printf "%.0f", $1 / 1024 }' "$work/mem.txt" 2>/dev/null)
        line=$(grep '^zubrik: level .* cleared in' "$out" | head -1)
        if [ -n "$line" ]; then
            t=$(sed 's/.*cleared in \([0-9.]*\) s.*/\1/' <<<"$line")
            lost=$(sed 's/.*lives lost \([0-9]*\).*/\1/' <<<"$line")
            idle=$(sed 's/.*without a target \([0-9.]*\) s.*/\1/' <<<"$line")
            result=cleared
        else
            t=-; lost=-; idle=-
            result="not cleared (exit $status)"
            [ "$status" -eq 124 ] && result="hung (timeout)"
            [ "$status" -gt 128 ] && result="crashed (signal $((status - 128)))"
            failures=$((failures + 1))
        fi
        printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$level" "$difficulty" "$result" "$t" "$lost" "$idle" "${mem:--}"
    done
done
exit $((failures > 0))
