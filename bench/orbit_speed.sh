#!/bin/sh
# Measures the orbit engine: propagations per second (near-earth and deep-space) and the
# pass search in one process (orbit_bench), then the real `orbctlc --passes 240` for the 24
# satellites of bench/data/bench24.tle named by a full schedule. Goal: 24 satellites over
# 10 days in under 200 ms.
#   usage: bench/orbit_speed.sh [build directory] [runs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
runs=${2:-5}
cmake --build "$build" -j2 --target orbit_bench orbctlc >/dev/null

"$build/tests/orbit_bench" "$here/data/bench24.tle" 10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp "$here/data/bench24.tle" "$work/"
: >"$work/SATDATA.DAT"
for name in $(grep '^BENCH' "$here/data/bench24.tle"); do
    printf '"%s","OFF","FM",435.25,"FM",145.96,"9999"\r\n' "$name" >>"$work/SATDATA.DAT"
done

# The elements' epoch is 2026-12-11 12:00 UTC; the clock is frozen just after it.
best=""
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    ORBCTL_DRIVE_C="$work" ORBCTL_QTH=JO62QM TZ=UTC \
        LD_PRELOAD=$(ls /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1) \
        FAKETIME="2026-12-11 12:00:00" \
        "$build/orbctlc" --passes 240 --tsv >"$work/out.tsv" 2>"$work/err.txt"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "orbctlc --passes 240, 24 satellites: $(grep -vc "^#" "$work/out.tsv") passes, best of $runs runs: $best ms (wall clock, whole program)"
