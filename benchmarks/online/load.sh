#!/usr/bin/env bash
# Load test of the score server on this machine (loopback only): starts a
# fresh zubrik-score-server on a free port with an empty database, lets
# zubrik-score-load post scores from many simulated players through the
# game's client code, reads the server's memory, stops it with SIGTERM and
# counts the stored scores.
#
#   benchmarks/online/load.sh [sqlite|postgresql] [POSTS] [PLAYERS] [SECONDS] [LOAD OPTIONS...]
#
# Defaults: sqlite, 100000 posts, 32 players, at most 300 s. Options after
# the fourth go to zubrik-score-load: "--listers 20" adds 20 clients asking
# for the top list meanwhile, "--drippers 200" 200 slow connections. All the
# simulated clients share one address, so the server runs without its
# per-address limits (rates, connections). PostgreSQL runs
# as a throw-away cluster in the temporary folder (as "nobody" when run as
# root). Builds a Release tree in build/release.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
backend=${1:-sqlite}
posts=${2:-100000}
players=${3:-32}
seconds=${4:-300}
shift $(( $# < 4 ? $# : 4 ))
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZUBRIK_BUILD_TESTS=OFF -DZUBRIK_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target zubrik-score-server zubrik-score-load >/dev/null

work=$(mktemp -d /tmp/zubrik-load-XXXXXX)
server_pid=""
pg_bin=""
as_user=()
cleanup() {
    if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    if [ -n "$pg_bin" ]; then "${as_user[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

case "$backend" in
sqlite)
    db="sqlite:$work/scores.db" ;;
postgresql)
    pg_bin=$(pg_config --bindir)
    if [ "$(id -u)" -eq 0 ]; then chown nobody "$work"; as_user=(runuser -u nobody --); fi
    "${as_user[@]}" "$pg_bin/initdb" -D "$work/pg" -A trust -U zubrik -E UTF8 --no-locale >/dev/null
    "${as_user[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -w -l "$work/pg.log" \
        -o "-k $work -c listen_addresses= -c max_connections=60" start >/dev/null
    db="postgresql:///postgres?host=$work&user=zubrik" ;;
*)
    echo "usage: $0 [sqlite|postgresql] [POSTS] [PLAYERS] [SECONDS]" >&2; exit 2 ;;
esac

"$build/zubrik-score-server" --listen 127.0.0.1:0 --port-file "$work/port" --db "$db" --post-rate 0 \
    --list-rate 0 --connections-per-address 0 --threads 16 >"$work/access.log" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 500); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")

# Connections the kernel dropped because a listening queue was full
# (machine-wide, so other programs' drops count too).
listen_drops() { awk '/^TcpExt:/ { if (!n) { for (i = 1; i <= NF; i++) if ($i == "ListenDrops") c = i; n = 1 } else print $c }' /proc/net/netstat; }
drops_before=$(listen_drops)
echo "backend $backend"
echo "load_average_before $(cut -d' ' -f1-3 /proc/loadavg)"
set +e
"$build/zubrik-score-load" --endpoint "http://127.0.0.1:$port/" --posts "$posts" --players "$players" \
    --seconds "$seconds" "$@" | tee "$work/load.txt"
load_status=${PIPESTATUS[0]}
set -e
echo "server_rss_kib $(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")"
echo "load_average_after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "listen_drops $(($(listen_drops) - drops_before))"
kill -TERM "$server_pid"
wait "$server_pid"
echo "server_exit $?"
server_pid=""
accepted=$(awk '/^accepted/ {print $2}' "$work/load.txt")
stored=$("$build/zubrik-score-server" --db "$db" --count-scores)
echo "stored_scores $stored"
if [ "$stored" != "$accepted" ]; then echo "MISMATCH: $accepted accepted, $stored stored" >&2; exit 1; fi
exit "$load_status"
