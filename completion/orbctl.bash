# bash completion for orbctla, orbctlc and catmonitor.                   -*- shell-script -*-
#
# The editions take one option each; after --passes come HOURS, --tsv and satellite names.
# The names come from the program itself (`--satellites --tsv`, its first column) and, from
# a program without that option, from the name lines of the element files it would read:
# ORBCTL_TLE, else *.tle, nasabare.txt and amateur.txt on its data drive.

# The satellite names the program knows, one a line.
_orbctl_satellite_names()
{
    local program=$1 names
    if names=$("$program" --satellites --tsv 2>/dev/null); then
        printf '%s\n' "$names" | awk -F '\t' '!/^#/ && $1 != "" { print $1 }'
        return
    fi
    local drive=${ORBCTL_DRIVE_C:-.}
    [[ $program == *orbctla ]] && drive=${ORBCTL_DRIVE_A:-.}
    local -a files=()
    if [[ -n ${ORBCTL_TLE-} ]]; then
        IFS=: read -r -a files <<<"$ORBCTL_TLE"
    else
        local file
        for file in "$drive"/*; do
            case ${file##*/} in
                *.[Tt][Ll][Ee] | [Nn][Aa][Ss][Aa][Bb][Aa][Rr][Ee].[Tt][Xx][Tt] | \
                    [Aa][Mm][Aa][Tt][Ee][Uu][Rr].[Tt][Xx][Tt]) files+=("$file") ;;
            esac
        done
    fi
    local file
    for file in "${files[@]}"; do
        [[ -f $file && -r $file ]] || continue
        # A set is a name line and two element lines starting "1 " and "2 ": the names,
        # with the parts before and inside a parenthesis as names of their own.
        awk '{ sub(/\r$/, "") } !/^[12] / && NF {
                 sub(/^[ \t]+/, ""); sub(/[ \t]+$/, ""); print
                 if (match($0, /\(.*\)/)) {
                     inner = substr($0, RSTART + 1, RLENGTH - 2); print inner
                     outer = substr($0, 1, RSTART - 1); sub(/[ \t]+$/, "", outer)
                     if (outer != "") print outer
                 }
             }' "$file" 2>/dev/null
    done
}

_orbctl()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W '-h --help -V --version --passes --satellites
            --update' -- "$cur")
        return
    fi
    case ${COMP_WORDS[1]} in
        --passes)
            local hours_place=1 k
            for ((k = 2; k < COMP_CWORD; k++)); do
                [[ ${COMP_WORDS[k]} == --tsv ]] || hours_place=0
            done
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--tsv' -- "$cur")
            elif [[ $cur == [0-9]* ]] && ((hours_place)); then
                mapfile -t COMPREPLY < <(compgen -W '1 2 6 12 24 48 72 240' -- "$cur")
            else
                # Names may hold blanks and parentheses: offer each whole, quoted.
                local name lower_cur=${cur,,}
                while IFS= read -r name; do
                    [[ ${name,,} == "$lower_cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
                done < <(_orbctl_satellite_names "$program" | sort -u)
            fi
            ;;
        --satellites)
            [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '--tsv' -- "$cur")
            ;;
        --update)
            [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '--force' -- "$cur")
            ;;
    esac
}

_catmonitor()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
        --log | --link | --decode)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W '--log --quiet --link --intervals --decode -h --help
        -V --version' -- "$cur")
}

complete -F _orbctl orbctla orbctlc
complete -o filenames -F _catmonitor catmonitor
