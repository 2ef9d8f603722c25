#!/usr/bin/env bash
# The bash completion of plate-tool offers every command that plate-tool --help names, for each
# command the options its usage line (plate-tool COMMAND --help) names and no others, after each
# option the words it takes, and plate files where a plate is taken.
#   check_completion.sh COMPLETION PLATE-TOOL
set -u
completion=$1 tool=$2
source "$completion"
failures=0
fail() {
    echo "$*"
    failures=1
}
complete_words() { # words... : COMPREPLY for the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _plate_tool
    printf '%s\n' "${COMPREPLY[@]}"
}
# The commands: the word after "plate-tool" on the usage lines of plate-tool --help.
commands=$("$tool" --help | sed -n -E 's/^(Usage:| ) +plate-tool ([a-z]+)( .*)?$/\2/p')
[[ -n $commands ]] || fail "plate-tool --help names no command"
for command in $commands; do
    complete_words plate-tool "${command:0:2}" | grep -qx "$command" || fail "no completion of the command $command"
    usage=$("$tool" "$command" --help | head -n 1)
    named=$(grep -oE -- '(^| |\[|\()--?[a-z][a-z-]*' <<<"$usage" | tr -d ' [(' | sort -u)
    offered=$(complete_words plate-tool "$command" - | grep -vx -- --help | sort -u)
    for option in $(comm -23 <(echo "$named") <(echo "$offered")); do
        fail "$command: $option is in its usage but not completed"
    done
    for option in $(comm -13 <(echo "$named") <(echo "$offered")); do
        fail "$command: $option is completed but not in its usage"
    done
    # A value the usage line shows as words (--palette screen|paper, --page N|all): each word
    # is offered after the option; the names in capitals (N, DIR, OUT.png) stand for a value.
    while read -r option value; do
        offered=$(complete_words plate-tool "$command" "$option" "")
        for word in $(tr '|' '\n' <<<"$value" | grep -v '^[A-Z]'); do
            grep -qx -- "$word" <<<"$offered" || fail "$command: $option $word is not completed"
        done
    done < <(grep -oE -- '--?[a-z][a-z-]* [^] [()]*\|[^] [()]*' <<<"$usage")
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/A.KDR" "$dir/b.kdr" "$dir/notes.txt"
offered=$(cd "$dir" && complete_words plate-tool dump "")
[[ $offered == *A.KDR* && $offered == *b.kdr* && $offered != *notes.txt* ]] || fail "dump completes [$offered]"
offered=$(complete_words plate-tool render x.KDR --as "")
[[ $offered == $'viewer\neditor' ]] || fail "--as completes [$offered]"
offered=$(complete_words plate-tool play "")
[[ $offered == $'editor\nviewer' ]] || fail "play completes [$offered] for the program"
# After --, a word that begins with - is a file's name, not an option.
offered=$(cd "$dir" && complete_words plate-tool dump -- -)
[[ $offered != *--json* ]] || fail "dump -- completes [$offered]"
exit $failures
