# bash completion for vdesk
_vdesk()
{
    local commands="tree ls info get set cat put mkdir rm restore trash mv cp du touch ln rename relink search watch"
    local globals="--json --utc --answer --interval --color --help --version"
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # Names are offered one a line, so that a name with spaces stays whole.
    local IFS=$'\n'

    # The values of the options that take one.
    case $prev in
    --answer) COMPREPLY=($(compgen -W $'abort\nretry\napprove\ndisapprove' -- "$cur")); return ;;
    --color) COMPREPLY=($(compgen -W $'auto\nalways\nnever' -- "$cur")); return ;;
    --sort) COMPREPLY=($(compgen -W $'name\ntime\nsize' -- "$cur")); return ;;
    --interval | --depth | --for | --older-than | --name) return ;;
    esac

    local command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case " $commands " in
        *" $word "*) command=$word; break ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "${globals// /$'\n'}" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "${commands// /$'\n'}" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options
        case $command in
        tree) options="--depth" ;;
        ls) options="--folders --documents -l -h --url --sort -r -U -R -0 --null" ;;
        mkdir) options="-p" ;;
        rm) options="--trash -r" ;;
        trash) options="--empty --older-than" ;;
        mv) options="--name" ;;
        cp) options="-P --name" ;;
        du) options="-h --apparent-size" ;;
        ln) options="-s" ;;
        search) options="--one-level --deep --include-base --follow -i -0 --null" ;;
        watch) options="--for" ;;
        esac
        options="$options $globals"
        COMPREPLY=($(compgen -W "${options// /$'\n'}" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _vdesk vdesk
