#!/bin/sh
# Measures an idle polling screen: CPU use of the program and the bytes per second it writes
# to its terminal while the manual control panel sits idle (it polls the keyboard and
# redraws the clock on every pass).
#   usage: bench/measure_idle.sh [program] [seconds]
# Runs the program in a private tmux server at 80x25, under script(1) so every byte sent to
# the terminal is counted, with COM1 wired to a pseudo-terminal held open by pty_hold.py.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/orbctlc}")
seconds=${2:-10}
work=$(mktemp -d)
socket="orbctl-bench-$$"
holder=""

cleanup() {
    # script(1) keeps the program's terminal open, so end the program itself first.
    [ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null || true
    tmux -L "$socket" kill-server 2>/dev/null || true
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

python3 "$here/pty_hold.py" "$work/port" >/dev/null &
holder=$!
until [ -s "$work/port" ]; do sleep 0.1; done

mkdir "$work/drive"
cat >"$work/run.sh" <<INNER
cd "$work/drive"
ORBCTL_COM1=$(cat "$work/port") ORBCTL_DRIVE_C="$work/drive" \
    script -q -f -c "echo \\\$\\\$ >$work/pid; exec $program" "$work/typescript"
sleep 600
INNER
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s bench "sh $work/run.sh"

# Waits (up to 10 s) until the pane shows the text.
wait_for() {
    i=0
    until tmux -L "$socket" capture-pane -p -t bench | grep -q "$1"; do
        i=$((i + 1))
        [ "$i" -le 100 ] || { echo "timed out waiting for: $1" >&2; exit 1; }
        sleep 0.1
    done
}
wait_for "WHICH COM"
tmux -L "$socket" send-keys -t bench 1
wait_for "MANUAL CONTROL"
tmux -L "$socket" send-keys -t bench m
wait_for "Enter Frequency"
sleep 1

pid=$(cat "$work/pid")
[ "$(cat "/proc/$pid/comm")" = "$(basename "$program")" ] || { echo "no program at pid $pid" >&2; exit 1; }
# CPU time in nanoseconds (finer than the clock ticks of /proc/PID/stat).
cpu_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
bytes() { stat -c %s "$work/typescript"; }
t0=$(cpu_ns); b0=$(bytes)
sleep "$seconds"
t1=$(cpu_ns); b1=$(bytes)
[ -z "${SHOW_BYTES:-}" ] || tail -c +"$((b0 + 1))" "$work/typescript" | head -c 400 | od -c | head -20

awk -v t="$((t1 - t0))" -v s="$seconds" -v b="$((b1 - b0))" 'BEGIN {
    printf "idle manual panel over %d s: CPU %.2f%% of one core, %.1f bytes/s to the terminal\n",
        s, 100 * t / 1e9 / s, b / s
}'
