#!/usr/bin/env bash
# Installs what is missing, builds the score server (Release, incremental) and
# runs it with a SQLite database in the current folder. Every argument is
# passed to the server (try ./serve.sh --help); the defaults listen on
# 127.0.0.1:8080 and store the scores in ./zubrik-scores.db.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF -DZUBRIK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zubrik-score-server
exec "$build/zubrik-score-server" "$@"
