#!/bin/sh
# Builds orbctlc and starts it wired to the virtual transceiver monitor (tools/catmonitor),
# which decodes every frame into words in a log file. COM1 and COM2 both lead to the
# monitor unless ORBCTL_COM1 or ORBCTL_COM2 is set (to drive a real transceiver), so no key
# ever opens one of the machine's own serial ports by surprise.
#
# The log (ORBCTL_MONITOR_LOG, default catmonitor.log in the repository) starts afresh with
# each run; its path is printed before the screen starts and again after the program ends.
# The program runs in the repository, so without ORBCTL_DRIVE_C its data file is made there.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh run
# Its own build folder: the tests' and the hand build's use other settings.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBCTL_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target orbctlc orbctla catmonitor

log="${ORBCTL_MONITOR_LOG:-$PWD/catmonitor.log}"
monitor=""
if [ -z "$ORBCTL_COM1" ] || [ -z "$ORBCTL_COM2" ]; then
    : > "$log"
    out=$(mktemp)
    ./build-run/tools/catmonitor --quiet --log "$log" > "$out" &
    monitor=$!
    trap 'kill $monitor 2>/dev/null; rm -f "$out"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    device=""
    while [ -z "$device" ] && kill -0 $monitor 2>/dev/null; do
        sleep 0.1
        device=$(head -n 1 "$out")
    done
    [ -n "$device" ] || { echo "the transceiver monitor did not start" >&2; exit 1; }
    for port in 1 2; do
        if [ -z "$(eval echo "\$ORBCTL_COM$port")" ]; then
            export "ORBCTL_COM$port=$device"
            echo "COM$port is the virtual transceiver at $device"
        fi
    done
    echo "Decoded frames of this run go to $log"
    echo "(follow them in a second terminal with: tail -f $log)"
fi
status=0
./build-run/orbctlc || status=$?
if [ -n "$monitor" ]; then
    # Let the monitor write the last frame before showing the log.
    sleep 0.2
    echo
    echo "Frames the virtual transceiver received in this run (kept in $log):"
    cat "$log"
fi
exit $status
