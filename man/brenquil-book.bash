# bash completion for brenquil-book: commands, their options, files, and the member names of
# the archive being typed. Commands and options are read from the tool's own --help, so they
# never fall out of step with it.

_brenquil_book_members() {
  # Member names of an archive, one per line: the first field of list --tsv.
  "$1" list "$2" --tsv 2>/dev/null | cut -f1
}

_brenquil_book() {
  local tool=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    local commands
    commands=$("$tool" --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z]*\) .*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi

  local command=${COMP_WORDS[1]}
  case $prev in
    -d | --html) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
    --epub | --password-file) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    -o) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    --mode) mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur"); return ;;
    --crypto) mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5 6 7" -- "$cur"); return ;;
    --algorithm) mapfile -t COMPREPLY < <(compgen -W "zlib bzip2" -- "$cur"); return ;;
    --password | --comment | --limit | --name | --note | --address | --port | --threads) return ;;
  esac

  if [[ $cur == -* ]]; then
    local options
    options=$("$tool" "$command" --help 2>/dev/null | sed -n '/^options:/,/^$/s/^  \(-[-a-z]*\).*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    return
  fi

  # The positional arguments typed so far, option values left out.
  local i word archive="" positional=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      -d | -o | --mode | --crypto | --algorithm | --password | --comment | --limit | --name | --html | --epub | \
        --password-file | --note | --address | --port | --threads) ((i++)) ;;
      -*) ;;
      *)
        ((positional == 0)) && archive=$word
        ((positional++))
        ;;
    esac
  done

  if [[ $command == extract && $positional -ge 1 && -f $archive ]]; then
    local name
    while IFS= read -r name; do
      [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
    done < <(_brenquil_book_members "$tool" "$archive")
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  compopt -o filenames 2>/dev/null
}

complete -F _brenquil_book brenquil-book
