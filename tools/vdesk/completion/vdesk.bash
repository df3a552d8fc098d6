# bash completion for vdesk
_vdesk()
{
    local commands="tree ls info get set cat put mkdir rm restore trash mv cp rename relink search watch"
    local cur=${COMP_WORDS[COMP_CWORD]}
    local word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case " $commands " in
        *" $word "*)
            if [[ $word == trash && $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--empty --older-than" -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi
            return
            ;;
        esac
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--json --utc --answer --interval --help --version" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
}
complete -o filenames -F _vdesk vdesk
