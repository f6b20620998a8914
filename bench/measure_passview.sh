#!/bin/sh
# Measures the pass view: wake-ups per second, CPU use and bytes per second sent to the
# terminal, with the view open
#   - idle: from the satellite menu, no pass in progress (an hour before AOS);
#   - during a pass: from the scan, which tracks the pass underneath (a minute after AOS);
#   - for comparison, the scan screen itself during the same pass.
# The pass is tracking_bench's simulated high pass (400 km orbit peaking at 70 degrees), the
# clock is set with faketime. Goals: wake-ups no more than the clock screens take (3 a second
# idle), CPU under 2% of one core.
#   usage: bench/measure_passview.sh [build directory] [seconds]
# The program runs in a private tmux server at 80x25, under script(1) so every byte sent to
# the terminal is counted, with COM1 wired to a pseudo-terminal held open by pty_hold.py.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
seconds=${2:-10}
cmake --build "$build" -j2 --target tracking_bench orbctlc >/dev/null
program="$build/orbctlc"

work=$(mktemp -d)
socket="orbctl-passview-bench-$$"
holder=""
cleanup() {
    [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$build/tests/tracking_bench" --setup >"$work/setup"
mkdir "$work/drive"
sed -n 1,3p "$work/setup" >"$work/drive/bench.tle"
qth=$(sed -n 4p "$work/setup")
aos=$(sed -n 5p "$work/setup" | cut -d' ' -f1)
{
    printf '"BENCH","ON","LSB",145.9,"USB",435.8,"AOS"\r\n'
    for k in $(seq 2 24); do printf '"NOSAT","OFF","FM",145.5,"FM",434.1,"9999"\r\n'; done
} >"$work/drive/SATDATA.DAT"

python3 "$here/pty_hold.py" "$work/port" >/dev/null &
holder=$!
until [ -s "$work/port" ]; do sleep 0.1; done

wait_for() {
    i=0
    until tmux -L "$socket" capture-pane -p -t bench | grep -q "$1"; do
        i=$((i + 1))
        [ "$i" -le 100 ] || {
            echo "timed out waiting for: $1" >&2
            tmux -L "$socket" capture-pane -p -t bench >&2
            exit 1
        }
        sleep 0.1
    done
}

# One run: the program started at a time (seconds from AOS), led by keys to the screen that
# shows the text.
measure() {
    label=$1 offset=$2 keys=$3 shown=$4
    start=$(TZ=UTC date -d "@$(($(printf '%.0f' "$aos") + offset))" "+%Y-%m-%d %H:%M:%S")
    rm -f "$work/pid" "$work/typescript"
    cat >"$work/run.sh" <<INNER
cd "$work/drive"
TZ=UTC ORBCTL_COM1=$(cat "$work/port") ORBCTL_DRIVE_C="$work/drive" ORBCTL_QTH="$qth" \
    LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@$start" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    script -q -f -c "echo \\\$\\\$ >$work/pid; exec $program" "$work/typescript"
sleep 600
INNER
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "sh $work/run.sh"
    wait_for "WHICH COM"
    tmux -L "$socket" send-keys -t bench 1
    wait_for "SATELLITE FUNCTIONS"
    tmux -L "$socket" send-keys -t bench s
    wait_for "Top Menu"
    for key in $keys; do
        tmux -L "$socket" send-keys -t bench "$key"
        sleep 0.5
    done
    wait_for "$shown"
    sleep 1

    pid=$(cat "$work/pid")
    cpu_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
    # Voluntary switches: each is a return from a sleep in the kernel (preemption by a busy
    # machine is left out).
    switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
    bytes() { stat -c %s "$work/typescript"; }
    t0=$(cpu_ns); c0=$(switches); b0=$(bytes)
    sleep "$seconds"
    t1=$(cpu_ns); c1=$(switches); b1=$(bytes)
    [ -z "${SHOW_SCREEN:-}" ] || tmux -L "$socket" capture-pane -p -t bench
    awk -v l="$label" -v t="$((t1 - t0))" -v s="$seconds" -v c="$((c1 - c0))" \
        -v b="$((b1 - b0))" 'BEGIN {
        printf "%s over %d s: %.1f wake-ups/s, CPU %.2f%% of one core, %.0f bytes/s to the terminal\n",
            l, s, c / s, 100 * t / 1e9 / s, b / s
    }'
    kill "$(cat "$work/pid")" 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
}

measure "pass view idle (from the satellite menu, AOS in an hour)" -3600 "p" "PASSES AND SKY VIEW"
measure "pass view during a tracked pass (from the scan)" 60 "a p" "PASSES AND SKY VIEW"
# For comparison: the scan screen itself during the same pass.
measure "scan screen during the tracked pass" 60 "a" "BENCH       AZ"
