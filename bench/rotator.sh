#!/bin/sh
# Measures how the antennas are pointed over a 70-degree pass and an overhead pass with a
# rotator slewing at a fixed rate (default 6 degrees a second per axis): the planned route and
# follower against a naive follower that sends the satellite's direction every second when an
# axis moved 5 degrees. Simulated clock and rotator; no program, port or network.
#   usage: bench/rotator.sh [build directory] [slew degrees per second]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
cmake --build "$build" -j2 --target rotator_bench >/dev/null
"$build/tests/rotator_bench" "${2:-6}"
