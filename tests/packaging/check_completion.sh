#!/usr/bin/env bash
# The bash completion of plate-tool offers every command, and for each command every option its
# usage line (plate-tool COMMAND --help) names; a plate is completed among plate files.
#   check_completion.sh COMPLETION PLATE-TOOL
set -u
completion=$1 tool=$2
source "$completion"
failures=0
complete_words() { # words... : COMPREPLY for the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _plate_tool
    printf '%s\n' "${COMPREPLY[@]}"
}
for command in play dump assemble diff render thumbnail; do
    complete_words plate-tool "${command:0:2}" | grep -qx "$command" || { echo "no completion of the command $command"; failures=1; }
    usage=$("$tool" "$command" --help | head -n 1)
    offered=$(complete_words plate-tool "$command" -)
    for option in $(grep -oE -- '(^| |\[|\()--?[a-z][a-z-]*' <<<"$usage" | tr -d ' [('); do
        grep -qx -- "$option" <<<"$offered" || { echo "$command: $option is in its usage but not completed"; failures=1; }
    done
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/A.KDR" "$dir/b.kdr" "$dir/notes.txt"
offered=$(cd "$dir" && complete_words plate-tool dump "")
[[ $offered == *A.KDR* && $offered == *b.kdr* && $offered != *notes.txt* ]] || { echo "dump completes [$offered]"; failures=1; }
offered=$(complete_words plate-tool render x.KDR --as "")
[[ $offered == $'viewer\neditor' ]] || { echo "--as completes [$offered]"; failures=1; }
exit $failures
