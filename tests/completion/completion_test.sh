#!/bin/bash
# The bash completion: the options of the three programs, and the satellite names after
# --passes, from the program's --satellites list or, without it, from the element files.
#   completion_test.sh COMPLETION_FILE ORBCTLC
set -u
completion=$1
orbctlc=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=/dev/null
source "$completion"

# Completes the words as typed (the last one being completed) and prints the offers, sorted,
# on one line.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    local function
    function=$(complete -p "${COMP_WORDS[0]##*/}" | sed 's/.*-F \([^ ]*\).*/\1/')
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local what=$1 want=$2
    shift 2
    local got
    got=$(offers "$@")
    if [[ $got != "$want" ]]; then
        echo "FAIL $what: typed '$*': offered '$got', want '$want'" >&2
        failed=1
    else
        echo "ok   $what"
    fi
}

cat >"$work/amateur.txt" <<'TLE'
ISS (ZARYA)
1 25544U 98067A   26345.50000000  .00016717  00000-0  30270-3 0  9992
2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815377491238
XW-2A
1 40903U 15049E   26345.50000000  .00000500  00000-0  30000-4 0  9990
2 40903  97.4000 300.0000 0010000 100.0000 260.0000 15.00000000    09
XW-2B
1 40911U 15049L   26345.50000000  .00000500  00000-0  30000-4 0  9990
2 40911  97.4000 300.0000 0010000 100.0000 260.0000 15.00000000    09
TLE
# A program that lists its satellites itself.
cat >"$work/lister" <<'SH'
#!/bin/sh
[ "$1" = --satellites ] || exit 2
printf '#NAME\tNORAD\n'
printf 'FOX-1B (AO-91)\t43017\nSAUDISAT 1C (SO-50)\t27607\n'
SH
chmod +x "$work/lister"
ln -s "$work/lister" "$work/orbctlc"
# A program from before --satellites: an unknown option, status 2.
mkdir "$work/old"
printf '#!/bin/sh\necho "orbctlc: unknown option" >&2\nexit 2\n' >"$work/old/orbctlc"
chmod +x "$work/old/orbctlc"

export ORBCTL_DRIVE_C=$work ORBCTL_DRIVE_A=$work
unset ORBCTL_TLE

expect "the options" "--help --passes --satellites --update --version -V -h" orbctlc ""
expect "a long option" "--passes" orbctlc --pa
expect "hours first" "12" orbctlc --passes 12
expect "--tsv" "--tsv" orbctlc --passes --t
# The real program, whichever way it finds its names.
expect "names of the real program, any case" 'XW-2A XW-2B' "$orbctlc" --passes 24 xw
expect "a name with blanks, quoted" 'ISS ISS\ \(ZARYA\)' "$work/old/orbctlc" --passes --tsv IS
expect "the part in parentheses" 'ZARYA' "$work/old/orbctlc" --passes Z
expect "no hours after a name" '' "$work/old/orbctlc" --passes ISS 1
expect "names from the program's own list" 'FOX-1B\ \(AO-91\)' "$work/orbctlc" --passes F
expect "--update --force" "--force" orbctlc --update --f
ORBCTL_TLE=$work/none.tle expect "a missing element file" '' "$work/old/orbctlc" --passes X
expect "catmonitor's options" "--decode" catmonitor --de
expect "catmonitor's file argument" "$work/amateur.txt" catmonitor --decode "$work/am"

exit $failed
