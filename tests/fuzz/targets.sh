# The table of fuzz targets (targets.txt), for run.sh and campaign.sh to source: fuzz_targets
# lists them in its order; fuzz_inputs, fuzz_max_len and fuzz_dictionary map a target to its
# columns. fuzz_known TARGET... says which given name is none of them.
fuzz_targets=()
declare -A fuzz_inputs fuzz_max_len fuzz_dictionary
while read -r target _entry inputs max_len dictionary _; do
    case $target in '' | '#'*) continue ;; esac
    fuzz_targets+=("$target")
    fuzz_inputs[$target]=$inputs
    fuzz_max_len[$target]=$max_len
    fuzz_dictionary[$target]=$dictionary
done <"$(dirname "${BASH_SOURCE[0]}")/targets.txt"

fuzz_known() { # targets...
    for t in "$@"; do
        if [ -z "${fuzz_inputs[$t]:-}" ]; then
            echo "no fuzz target $t; the targets are: ${fuzz_targets[*]}" >&2
            return 2
        fi
    done
}
