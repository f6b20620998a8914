#!/bin/sh
# Measures pass tracking over a simulated high pass (a 400 km orbit peaking at 70 degrees,
# 145.9 MHz up, 435.8 MHz down):
#   - tracking_bench: the largest error of the frequency on the air against the ideal,
#     frames per second (average and peak) and the wake-ups the tracker asks for, on a
#     simulated clock;
#   - the real orbctlc, under faketime in the middle of that pass, scanning with the entry
#     tracked: CPU use over a number of seconds (goal: under 2% of one core) and the frames
#     it wrote meanwhile (from its port trace).
#   usage: bench/tracking.sh [build directory] [seconds] [updates per second]
# The program runs in a private tmux server at 80x25 with COM1 wired to a pseudo-terminal
# held open by pty_hold.py.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
seconds=${2:-10}
rate=${3:-4}
cmake --build "$build" -j2 --target tracking_bench orbctlc >/dev/null
program="$build/orbctlc"

"$build/tests/tracking_bench" "$rate"

work=$(mktemp -d)
socket="orbctl-track-bench-$$"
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
# Start a minute after AOS: the AOS entry fires at once and the pass runs on for minutes.
start=$(TZ=UTC date -d "@$(($(printf '%.0f' "$aos") + 60))" "+%Y-%m-%d %H:%M:%S")
{
    printf '"BENCH","ON","LSB",145.9,"USB",435.8,"AOS"\r\n'
    for k in $(seq 2 24); do printf '"NOSAT","OFF","FM",145.5,"FM",434.1,"9999"\r\n'; done
} >"$work/drive/SATDATA.DAT"

python3 "$here/pty_hold.py" "$work/port" >/dev/null &
holder=$!
until [ -s "$work/port" ]; do sleep 0.1; done

cat >"$work/run.sh" <<INNER
cd "$work/drive"
TZ=UTC ORBCTL_COM1=$(cat "$work/port") ORBCTL_DRIVE_C="$work/drive" ORBCTL_QTH="$qth" \
    ORBCTL_DOPPLER_RATE=$rate ORBCTL_TRACE="$work/trace.log" \
    LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@$start" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    sh -c 'echo \$\$ >$work/pid; exec $program'
sleep 600
INNER
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "sh $work/run.sh"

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
wait_for "WHICH COM"
tmux -L "$socket" send-keys -t bench 1
wait_for "SATELLITE FUNCTIONS"
tmux -L "$socket" send-keys -t bench s
wait_for "Top Menu"
tmux -L "$socket" send-keys -t bench a
wait_for "BENCH       AZ"
sleep 1

pid=$(cat "$work/pid")
cpu_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
writes() { grep -c ' write ' "$work/trace.log"; }
t0=$(cpu_ns); w0=$(writes)
sleep "$seconds"
t1=$(cpu_ns); w1=$(writes)
tmux -L "$socket" capture-pane -p -t bench | sed -n 23p
awk -v t="$((t1 - t0))" -v s="$seconds" -v w="$((w1 - w0))" 'BEGIN {
    printf "real orbctlc tracking over %d s: CPU %.2f%% of one core, %.2f frames per second\n",
        s, 100 * t / 1e9 / s, w / s
}'
