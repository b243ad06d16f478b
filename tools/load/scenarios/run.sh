#!/bin/sh
# Load and fault scenarios against the server programs of one build.
#
#   run.sh play|stall|churn|abrupt|kill9|twoservers|silent|malformed|arrivals|crowd|explore [--short]
#
# The programs come from $QUARROW_SERVER, $QUARROW_LOAD and $QUARROW_LOAD_HOST
# (default: the release build); the long forms are what `make loadtest`
# runs, the short ones what `make test` runs. Every scenario checks
# behaviour only: the figures it prints are for reading, never compared
# with a time, so a busy machine cannot fail it.
set -eu

MODE=${1:?usage: run.sh MODE [--short]}
SHORT=0
[ "${2:-}" = "--short" ] && SHORT=1
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
SERVER=${QUARROW_SERVER:-$ROOT/build/release/quarrow-server}
LOAD=${QUARROW_LOAD:-$ROOT/build/release/tools/quarrow-load}
HOST=${QUARROW_LOAD_HOST:-$ROOT/build/release/tools/quarrow-load-host}
SERVER_TESTS=${QUARROW_SERVER_TESTS:-$ROOT/build/asan/tests/server_tests}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-load-$MODE.XXXXXX")
PIDS=""
# A small quarantine keeps an ASan build's memory figures close to a release's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

cleanup() {
    for p in $PIDS; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "${KEEP_WORK:-0}" = 1 ]; then echo "work folder: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT INT TERM

fail() { echo "FAIL [$MODE]: $*"; exit 1; }
say() { echo "[$MODE] $*"; }

# start_server LOGNAME PROGRAM ARGS...: runs it in $WORK, sets SPID and PORT.
start_server() {
    log=$WORK/$1.log; shift
    (cd "$WORK" && exec "$@" --port 0 >"$log" 2>&1) &
    SPID=$!
    PIDS="$PIDS $SPID"
    i=0
    while ! grep -q " listening on port " "$log" 2>/dev/null; do
        i=$((i + 1)); [ $i -gt 1200 ] && fail "no listening line: $(cat "$log")"
        kill -0 "$SPID" 2>/dev/null || fail "server ended at start-up: $(cat "$log")"
        sleep 0.1
    done
    PORT=$(sed -n 's/.* listening on port \([0-9]*\).*/\1/p' "$log" | head -n 1)
}

stop_server() { # PID: SIGTERM, then the exit status in STATUS
    kill -TERM "$1"
    STATUS=0
    wait "$1" || STATUS=$?
}

proc_field() { # PID FIELD: a value of /proc/PID/status, in kB for memory
    sed -n "s/^$2:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$1/status"
}
descriptors() { ls "/proc/$1/fd" | wc -l; }

value() { sed -n "s/^$2=//p" "$1" | tail -n 1; }

# A world made round the spawn by one client, saved in $WORK/saves.
pregenerate() { # SECONDS
    start_server gen "$HOST" serve --seed 1
    "$LOAD" --port "$PORT" --clients 1 --seconds "$1" >/dev/null || true
    stop_server "$SPID"
}

# The host's 5-second windows while at least N clients were playing: the
# fewest ticks held in one, and the mean tick time of the last four.
windows() { # LOG N
    awk -v n="$2" '$1 == "stats" {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
        if (worst == "" || f["held_tps"] < worst) worst = f["held_tps"]
        if (f["clients"] >= n) { m[k % 4] = f["tick_ms_mean"]; ++k }
    } END {
        s = 0; c = (k < 4 ? k : 4); for (i = 0; i < c; ++i) s += m[i]
        printf "worst_window_tps=%s tick_ms_last_20s=%.2f\n", worst, c ? s / c : 0
    }' "$1"
}

# A goal is read, not enforced: a busy machine must not fail a scenario.
goal() { # WHAT VALUE OP LIMIT
    if awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { exit !((op == ">=") ? v >= l : v < l) }'; then
        say "goal $1 $3 $4: $2, met"
    else
        say "goal $1 $3 $4: $2, MISSED"
    fi
}
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

case "$MODE" in
play)
    # Clients that walk, dig, place, chat and open chests; the host prints tick times.
    if [ $SHORT = 1 ]; then CLIENTS=20; SECONDS_=30; else CLIENTS=100; SECONDS_=600; fi
    start_server host "$HOST" serve --seed 1 --stats-every 10
    "$LOAD" --port "$PORT" --clients "$CLIENTS" --seconds "$SECONDS_" --late-joiners 1 --ramp-ms 100 >"$WORK/load.txt" || {
        cat "$WORK/load.txt"; fail "the driver saw errors"; }
    stop_server "$SPID"
    cat "$WORK/load.txt"; grep -E "^(stats|total|final)" "$WORK/host.log" || true
    [ "$STATUS" = 0 ] || fail "server exit status $STATUS"
    [ "$(value "$WORK/load.txt" clients_logged_in)" = $((CLIENTS + 1)) ] || fail "not every client logged in"
    if [ $SHORT = 0 ]; then
        [ "$(value "$WORK/load.txt" full_view_clients)" = "$CLIENTS" ] || fail "a client never had its 289 chunks"
    fi
    ;;
stall)
    # One client stops reading; the others keep playing and must not notice.
    # Its pressure follows the server's ticks (once for each tick that answered
    # a pacing client), so however long a tick or a save runs, the server's
    # intake queue (4096 packets) holds a few steps of it at most and the output
    # limit is what ends the stalled client; the run lasts until then.
    if [ $SHORT = 1 ]; then CLIENTS=10; SECONDS_=60; else CLIENTS=50; SECONDS_=120; fi
    start_server host "$HOST" serve --seed 1 --stats-every 10
    "$LOAD" --port "$PORT" --clients "$CLIENTS" --seconds "$SECONDS_" --stalled 1 --stall-pressure 500 \
        >"$WORK/load.txt" || { cat "$WORK/load.txt"; fail "the driver saw errors"; }
    stop_server "$SPID"
    cat "$WORK/load.txt"
    grep -q "dropped, it stopped reading" "$WORK/host.log" || fail "no drop at the output limit: $(grep Stall "$WORK/host.log")"
    [ "$(value "$WORK/load.txt" stalled_dropped)" = 1 ] || fail "the stalled client's stream did not end"
    ;;
churn)
    # Connections that come and go; the server's descriptors, threads and memory stay flat.
    if [ $SHORT = 1 ]; then CYCLES=600; else CYCLES=5000; fi
    start_server server "$SERVER" --seed 1
    "$LOAD" --port "$PORT" --mode churn --cycles 200 >"$WORK/warm.txt" || { cat "$WORK/warm.txt"; fail "warm-up"; }
    sleep 3 # the linger time of the last closes
    fd0=$(descriptors "$SPID"); th0=$(proc_field "$SPID" Threads); rss0=$(proc_field "$SPID" VmRSS)
    "$LOAD" --port "$PORT" --mode churn --cycles "$CYCLES" >"$WORK/churn.txt" || { cat "$WORK/churn.txt"; fail "churn"; }
    sleep 3
    fd1=$(descriptors "$SPID"); th1=$(proc_field "$SPID" Threads); rss1=$(proc_field "$SPID" VmRSS)
    cat "$WORK/churn.txt"
    say "descriptors $fd0 -> $fd1, threads $th0 -> $th1, resident kB $rss0 -> $rss1"
    [ "$fd1" -le "$fd0" ] || fail "descriptors grew"
    [ "$th1" -le "$th0" ] || fail "threads grew"
    [ "$rss1" -le $((rss0 + 65536)) ] || fail "memory grew by more than 64 MiB"
    stop_server "$SPID"
    [ "$STATUS" = 0 ] || fail "server exit status $STATUS"
    ;;
abrupt)
    # Clients that vanish at every step of the login: one leave line for each player.
    if [ $SHORT = 1 ]; then ROUNDS=2; else ROUNDS=20; fi
    start_server server "$SERVER" --seed 1
    "$LOAD" --port "$PORT" --mode abrupt --rounds "$ROUNDS" >"$WORK/abrupt.txt" || {
        cat "$WORK/abrupt.txt"; fail "leave lines wrong"; }
    cat "$WORK/abrupt.txt"
    stop_server "$SPID"
    [ "$STATUS" = 0 ] || fail "server exit status $STATUS"
    ;;
kill9)
    # Killed at random moments while saving 1000 marked chunks; each restart
    # must find every chunk whole and every mark of the last completed save.
    if [ $SHORT = 1 ]; then CHUNKS=100; KILLS=3; else CHUNKS=1000; KILLS=20; fi
    # Rounds go on across the kills, so each check also covers every earlier run's marks.
    k=0; base=0
    while [ $k -lt $KILLS ]; do
        k=$((k + 1))
        out=$WORK/loop-$k.txt
        (cd "$WORK" && exec "$HOST" save-loop --seed 1 --chunks "$CHUNKS" --round "$base" >"$out" 2>&1) &
        lp=$!; PIDS="$PIDS $lp"
        i=0
        while ! grep -q "^saved $((base + 1)) " "$out" 2>/dev/null; do
            i=$((i + 1)); [ $i -gt 3000 ] && fail "no first save: $(cat "$out")"
            kill -0 "$lp" 2>/dev/null || fail "save loop ended: $(cat "$out")"
            sleep 0.1
        done
        # Up to two saves' time past the first one.
        last=$(sed -n "s/^saved $((base + 1)) ms=\([0-9]*\).*/\1/p" "$out")
        delay=$(awk -v seed="$$$k" -v ms="$last" 'BEGIN { srand(seed); printf "%.3f", rand() * 2 * (ms + 50) / 1000 }')
        sleep "$delay"
        kill -9 "$lp"; wait "$lp" 2>/dev/null || true
        round=$(sed -n 's/^saved \([0-9]*\) .*/\1/p' "$out" | tail -n 1)
        (cd "$WORK" && "$HOST" check --chunks "$CHUNKS" --round "$round") >"$WORK/check-$k.txt" 2>&1 || {
            cat "$WORK/check-$k.txt"; fail "kill $k after save $round: the restart lost data"; }
        say "kill $k after ${delay}s: last completed save $round; $(cat "$WORK/check-$k.txt")"
        base=$round
    done
    grep -h "^saved" "$WORK"/loop-*.txt | awk '{ split($3, a, "="); s += a[2]; n++ } END { if (n) printf "[kill9] saves: %d, mean %.1f ms\n", n, s / n }'
    # The real server opens the world the kills left.
    (cd "$WORK" && "$SERVER" --port 0 --ticks 20 >"$WORK/restart.log" 2>&1) || fail "restart: $(cat "$WORK/restart.log")"
    ;;
twoservers)
    # A second server on the same world folder takes it over; the first may
    # then save nothing over it, and nothing saved is lost.
    start_server first "$SERVER" --seed 1
    if [ $SHORT = 1 ]; then SECONDS_=5; else SECONDS_=60; fi
    "$LOAD" --port "$PORT" --clients 5 --seconds "$SECONDS_" >"$WORK/load.txt" || { cat "$WORK/load.txt"; fail "play"; }
    FIRST=$SPID
    (cd "$WORK" && "$SERVER" --port 0 --ticks 10 >"$WORK/second.log" 2>&1) || fail "second server: $(cat "$WORK/second.log")"
    before=$(cd "$WORK/saves/world" && find . -type f ! -name session.lock -exec md5sum {} + | sort)
    # Long enough for the first server to try to unload the chunks its players left.
    sleep 35
    stop_server "$FIRST"
    after=$(cd "$WORK/saves/world" && find . -type f ! -name session.lock -exec md5sum {} + | sort)
    [ "$STATUS" = 1 ] || fail "the first server's failed save was not a failed run (status $STATUS)"
    grep -q "could not save the world: SaveInUse" "$WORK/first.log" || fail "no SaveInUse: $(cat "$WORK/first.log")"
    [ "$before" = "$after" ] || fail "the first server wrote over the second's world"
    (cd "$WORK" && "$SERVER" --port 0 --ticks 10 >"$WORK/third.log" 2>&1) || fail "restart: $(cat "$WORK/third.log")"
    say "SaveInUse refused the first server's save; the world folder was untouched and opens again"
    ;;
silent)
    # 2000 sockets from another address send one byte each and wait. The
    # server keeps no more of them than one address may have logging in (256),
    # refuses the rest, starts no thread for any, and still logs players in,
    # raw and over WebSocket, at its tick rate.
    if [ $SHORT = 1 ]; then SECONDS_=5; else SECONDS_=60; fi
    PER_ADDRESS=256
    start_server server "$SERVER" --seed 1
    "$LOAD" --port "$PORT" --mode silent --sockets 2000 --from 127.0.0.2 --seconds "$SECONDS_" \
        --server-pid "$SPID" >"$WORK/silent.txt" || { cat "$WORK/silent.txt"; fail "logins under the attack"; }
    cat "$WORK/silent.txt"
    v() { value "$WORK/silent.txt" "$1"; }
    held=$(v silent_held)
    [ "$held" -le $PER_ADDRESS ] || fail "$held silent sockets kept"
    [ $((held + $(v silent_refused))) = "$(v silent_sockets)" ] || fail "silent sockets neither kept nor refused"
    # The raw player logged in meanwhile has its two threads and its socket;
    # a save under way may hold a few files open.
    [ "$(v server_threads_held)" -le $(($(v server_threads_before) + 2)) ] || fail "threads for silent sockets"
    [ "$(v server_fds_held)" -le $(($(v server_fds_before) + held + 1 + 8)) ] || fail "descriptors beyond the kept sockets"
    [ "$(v server_rss_kb_held)" -le $(($(v server_rss_kb_before) + 65536)) ] || fail "memory grew by more than 64 MiB"
    awk -v r="$(v tick_rate)" 'BEGIN { exit !(r >= 10) }' || fail "the tick rate fell to $(v tick_rate)"
    stop_server "$SPID"
    [ "$STATUS" = 0 ] || fail "server exit status $STATUS"
    ;;
figures)
    # Tick times for 1, 10, 50 and 100 walking clients on one pre-generated
    # world, then a newcomer's 289 chunks while 99 others play. For reading only.
    start_server gen "$HOST" serve --seed 1
    "$LOAD" --port "$PORT" --clients 1 --seconds 10 >/dev/null || true
    stop_server "$SPID"
    for n in 1 10 50 100; do
        rm -rf "$WORK/saves.run"; cp -r "$WORK/saves" "$WORK/saves.run"
        start_server "run$n" "$HOST" serve --warmup 15 --stats-every 600
        "$LOAD" --port "$PORT" --clients "$n" --seconds 60 --ramp-ms 100 >"$WORK/load$n.txt" || true
        stop_server "$SPID"
        say "$n clients: $(grep '^total' "$WORK/run$n.log") $(grep -E '^(clients_logged_in|tick_rate|full_view_ms_max|bytes_per_client_p50)=' "$WORK/load$n.txt" | tr '\n' ' ')"
        rm -rf "$WORK/saves"; mv "$WORK/saves.run" "$WORK/saves"
    done
    start_server late "$HOST" serve --warmup 15 --stats-every 600
    "$LOAD" --port "$PORT" --clients 99 --late-joiners 1 --seconds 40 --ramp-ms 100 >"$WORK/late.txt" || true
    stop_server "$SPID"
    say "a newcomer among 99: $(grep -E '^late_full_view_ms_max=' "$WORK/late.txt")"
    ;;
arrivals|crowd|explore)
    # arrivals: logins 0.1 s apart on a pre-generated world, then standing;
    # crowd: logins all at once on a new world, then a chat line from the
    # first that every other must hear; explore: players walking apart
    # into new land. The host counts the ticks of every 5-second window.
    case "$MODE" in
    arrivals) N=100; S=60; ARGS="--ramp-ms 100 --activity stand" ;;
    crowd) N=100; S=60; ARGS="--ramp-ms 0 --activity stand --chat-after-logins 1" ;;
    explore) N=24; S=60; ARGS="--ramp-ms 100 --activity explore" ;;
    esac
    if [ $SHORT = 1 ]; then
        case "$MODE" in explore) N=6 ;; *) N=15 ;; esac
        S=20
    fi
    [ "$MODE" = arrivals ] && pregenerate $((SHORT == 1 ? 5 : 10))
    before=$(loadavg)
    start_server host "$HOST" serve --seed 1 --stats-every 5
    # shellcheck disable=SC2086
    "$LOAD" --port "$PORT" --clients "$N" --seconds "$S" $ARGS >"$WORK/load.txt" || {
        cat "$WORK/load.txt"; fail "the driver saw errors"; }
    stop_server "$SPID"
    [ "$STATUS" = 0 ] || fail "server exit status $STATUS"
    grep -E "^(clients_logged_in|full_view_ms_max|view_at_end_min|view_at_end_p50|chat_reached|chat_delay_ms_max)=" \
        "$WORK/load.txt" | tr '\n' ' '; echo
    grep "^stats" "$WORK/host.log" | sed 's/ rss_kib=\([0-9]*\).*/ rss_kib=\1/'
    w=$(windows "$WORK/host.log" "$N")
    say "$N clients, $S s: $w; load average before $before, after $(loadavg)"
    [ "$(value "$WORK/load.txt" clients_logged_in)" = "$N" ] || fail "not every client logged in"
    tps=$(echo "$w" | sed 's/.*worst_window_tps=\([0-9.]*\).*/\1/')
    standing=$(echo "$w" | sed 's/.*tick_ms_last_20s=\([0-9.]*\).*/\1/')
    case "$MODE" in
    arrivals)
        goal "worst 5 s window (ticks/s)" "$tps" ">=" 19
        goal "standing tick (ms)" "$standing" "<" 8
        ;;
    crowd)
        [ "$(value "$WORK/load.txt" chat_reached)" = $((N - 1)) ] || fail "the line did not reach every other player"
        goal "worst 5 s window (ticks/s)" "$tps" ">=" 19
        goal "chat delay (ms)" "$(value "$WORK/load.txt" chat_delay_ms_max)" "<" 1000
        goal "standing tick (ms)" "$standing" "<" 8
        ;;
    explore)
        goal "worst 5 s window (ticks/s)" "$tps" ">=" 18
        ;;
    esac
    ;;
malformed)
    # The malformed-input table, with players in the world who must notice nothing.
    if [ $SHORT = 1 ]; then REPEAT=1; else REPEAT=20; fi
    "$SERVER_TESTS" --gtest_filter='ServerFaults.*' --gtest_repeat=$REPEAT --gtest_brief=1
    ;;
*)
    fail "unknown scenario"
    ;;
esac
say "pass"
