#!/usr/bin/env bash
# Builds a Release tree and runs every benchmark program (or those named as
# arguments, e.g. scripts/bench.sh bench_voxel). Needs a display for the
# benchmarks that draw; runs them under Xvfb when there is none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF -DZUBRIK_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export ALSOFT_DRIVERS=null
wrap=()
[ -z "${DISPLAY:-}" ] && wrap=(xvfb-run -a -s "-screen 0 1280x1024x24")
if [ $# -gt 0 ]; then
    programs=("$@")
else
    programs=()
    for p in "$build"/bench_*; do programs+=("$(basename "$p")"); done
fi
for p in "${programs[@]}"; do
    echo "== $p"
    "${wrap[@]}" "$build/$p" --benchmark_counters_tabular=true
done
