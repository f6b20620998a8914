#!/bin/sh
# Builds and runs the network control port measurements (F command to frame, commands per
# second, panel key to frame under a client flood) against the real orbctlc.
# Usage: bench/measure_rigctl.sh [commands]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBCTL_E2E=ON >/dev/null
cmake --build "$build" -j2 --target measure_rigctl >/dev/null
exec "$build/tests/e2e/measure_rigctl" "$@"
