#!/bin/sh
# Builds orbctlc and starts it wired to the virtual transceiver monitor (tools/catmonitor),
# which decodes every frame into words in a log file. Set ORBCTL_COM1 yourself to drive a
# real transceiver instead.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target orbctlc orbctla catmonitor

log="${ORBCTL_MONITOR_LOG:-$PWD/catmonitor.log}"
if [ -z "$ORBCTL_COM1" ]; then
    out=$(mktemp)
    ./build/tools/catmonitor --quiet --log "$log" > "$out" &
    monitor=$!
    trap 'kill $monitor 2>/dev/null; rm -f "$out"' EXIT INT TERM
    device=""
    while [ -z "$device" ] && kill -0 $monitor 2>/dev/null; do
        sleep 0.1
        device=$(head -n 1 "$out")
    done
    [ -n "$device" ] || { echo "the transceiver monitor did not start" >&2; exit 1; }
    export ORBCTL_COM1="$device"
    echo "COM1 is the virtual transceiver at $device; decoded frames go to $log"
    echo "(follow them in a second terminal with: tail -f $log)"
fi
status=0
./build/orbctlc || status=$?
if [ -n "$monitor" ]; then
    echo "Frames the transceiver received (from $log):"
    cat "$log"
fi
exit $status
