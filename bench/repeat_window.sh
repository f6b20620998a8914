#!/bin/sh
# Builds and runs the repeat window measurement: frames and line time of a tracker's
# one-second cycle over a simulated pass, with and without the window.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DORBCTL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j2 --target repeat_window_bench >/dev/null
exec "$build/tests/repeat_window_bench"
