#!/bin/sh
# The element catalogue's speed:
#  1. `orbctlc --passes 240` for 160 real satellites (Gpredict's satellites.dat of 2018:
#     the amateur and Molniya groups and the first geostationary sets) at their epoch and
#     nine years later. Goal: within 1.5 times.
#  2. The parse of a 30,000-record OMM CSV. Goal: under 200 ms.
#  3. The requests of a second --update within two hours. Goal: none.
#   usage: bench/element_speed.sh [build directory] [gpredict satdata directory]
# The satdata directory comes with Debian's gpredict package
# (/usr/share/gpredict/data/satdata); `apt-get download gpredict && dpkg-deb -x` gives it
# without installing the program.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
satdata=${2:-/usr/share/gpredict/data/satdata}
cmake --build "$build" -j2 --target orbctlc element_parse_bench >/dev/null
faketime_lib=$(ls /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1)

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT INT TERM

# 1. Passes at the epoch and nine years on.
numbers=$( (tail -n +2 "$satdata/amateur.cat"; tail -n +2 "$satdata/molniya.cat") | tr -d '\r')
geo=$(awk -F= '/^\[/{n=substr($0,2,length($0)-2)} /^TLE2=/{m=substr($2,53,11)+0; if (m>0.99 && m<1.01) print n}' \
      "$satdata/satellites.dat" | head -n 7)
set -- $numbers $geo
echo "satellites: $#"
# best_run TIME NAME...: the best wall-clock milliseconds of three runs at a frozen time.
best_run() {
    frozen=$1
    shift
    best=""
    for run in 1 2 3; do
        start=$(date +%s%N)
        ORBCTL_DRIVE_C="$work" ORBCTL_QTH=JO62QM TZ=UTC ORBCTL_TLE="$satdata/satellites.dat" \
            LD_PRELOAD="$faketime_lib" FAKETIME="$frozen" \
            "$build/orbctlc" --passes 240 --tsv "$@" >"$work/out.tsv" 2>"$work/err.txt" || true
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
at_epoch=$(best_run "2018-01-21 00:00:00" "$@")
passes_epoch=$(wc -l <"$work/out.tsv")
later=$(best_run "2027-01-21 00:00:00" "$@")
passes_later=$(wc -l <"$work/out.tsv")
echo "--passes 240 at the epoch (2018-01-21): $at_epoch ms, $passes_epoch passes"
echo "--passes 240 nine years on (2027-01-21): $later ms, $passes_later passes"
awk -v a="$at_epoch" -v b="$later" 'BEGIN { printf "ratio: %.2f (goal: 1.5 or less)\n", b / a }'

# 2. A 30,000-record OMM CSV.
/usr/bin/python3 "$here/make_omm_csv.py" "$here/../tests/unit/orbit/data/elements.csv" 30000 \
    >"$work/omm30000.csv"
"$build/tests/element_parse_bench" "$work/omm30000.csv" 5

# 3. A second --update within two hours asks nothing.
mkdir "$work/server"
cp "$here/../tests/unit/orbit/data/elements.csv" "$work/server/elements"
echo good >"$work/server/mode"
/usr/bin/python3 "$here/../tests/e2e/element_server.py" "$work/server" &
server=$!
while [ ! -f "$work/server/port" ]; do sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/server/port")/elements"
for run in first second; do
    HOME="$work" XDG_CACHE_HOME="$work/cache" ORBCTL_ELEMENT_SOURCES="$url" \
        "$build/orbctlc" --update >/dev/null
    echo "--update, $run run: $(wc -l <"$work/server/requests") requests so far"
done
