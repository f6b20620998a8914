#!/bin/sh
# Builds and runs the manual panel measurements (CPU while idle, key-to-frame time, a
# burst of 100 mode keys) against the real orbctlc. Usage: bench/measure_manual.sh [idle s]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBCTL_E2E=ON >/dev/null
cmake --build "$build" -j2 --target measure_manual >/dev/null
exec "$build/tests/e2e/measure_manual" "$@"
