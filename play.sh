#!/usr/bin/env bash
# Installs what is missing, builds the game (Release, incremental) and starts
# it. Every argument is passed to the game (try ./play.sh --help).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF -DZUBRIK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec "$build/zubrik" "$@"
