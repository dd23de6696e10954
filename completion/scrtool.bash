# bash completion for scrtool, the vemra screen-file tool.
_scrtool() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null 2>&1; then
    _init_completion || return
  else
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  local commands="compile decompile list show export import sauce diff merge check"
  if [ "$cword" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command="${words[1]}"
  case "$prev" in
    --format)
      if [ "$command" = import ]; then
        COMPREPLY=($(compgen -W "bin xbin ansi utf8ansi txt" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "bin xbin ansi utf8ansi txt png" -- "$cur"))
      fi
      return ;;
    --colours|--colors)
      COMPREPLY=($(compgen -W "24 16" -- "$cur"))
      return ;;
    -r|--record|--title|--author|--group|--comment|--columns|--from-column)
      return ;;
    -o|--output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
  esac

  local options
  case "$command" in
    compile) options="-o --output --help" ;;
    decompile) options="-r --record -o --output --hex --help" ;;
    list) options="--help" ;;
    show) options="--ice --pixels --help" ;;
    export) options="-r --record -o --output --format --tall --no-sauce --ice --nine --colours --title --author --group --help" ;;
    import) options="-o --output --append --format --columns --from-column --help" ;;
    sauce) options="--title --author --group --comment --help" ;;
    diff) options="-r --record --color --color=auto --color=always --color=never --help" ;;
    merge) options="-o --output --help" ;;
    check) options="-q --quiet --help" ;;
    *) return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _scrtool scrtool
