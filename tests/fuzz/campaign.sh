#!/usr/bin/env bash
# A long fuzzing run: every target for HOURS hours (a fraction is fine), side by side, each with
# its share of the cores as libFuzzer workers; then what they found that reaches new code is
# merged into the committed corpora under tests/fuzz/corpus/ (libFuzzer's -merge=1 keeps only
# inputs that add coverage, so the corpora stay small). Prints executions and exec/s per target.
#
#   tests/fuzz/campaign.sh HOURS [TARGET...]
# Environment:
#   QUORVAN_FUZZ_CORES  cores to share out             (default: every core, nproc)
#   QUORVAN_FUZZ_WORK   corpora grown and findings      (default: build/fuzz-campaign)
#   QUORVAN_FUZZ_BUILD  build directory                 (default: build/fuzz, as run.sh)
# Exit status 1 on any finding (see run.sh: it is left under WORK/<target>/findings/); the
# corpora are merged either way. Review `git status tests/fuzz/corpus` before committing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/targets.sh"
if [ $# -lt 1 ] || ! awk -v h="$1" 'BEGIN {exit !(h + 0 > 0)}'; then
    echo "usage: tests/fuzz/campaign.sh HOURS [TARGET...]" >&2
    exit 2
fi
hours=$1
shift
seconds=$(awk -v h="$hours" 'BEGIN {s = int(h * 3600 + 0.5); print s < 1 ? 1 : s}')
build=${QUORVAN_FUZZ_BUILD:-$root/build/fuzz}
work=${QUORVAN_FUZZ_WORK:-$root/build/fuzz-campaign}
cores=${QUORVAN_FUZZ_CORES:-$(nproc)}
export QUORVAN_FUZZ_BUILD=$build QUORVAN_FUZZ_WORK=$work

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${fuzz_targets[@]}")
fuzz_known "${targets[@]}"
share=$(( cores / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
for t in "${targets[@]}"; do export "QUORVAN_FUZZ_FORKS_$t=$share"; done
echo "campaign: ${#targets[@]} targets, $share worker(s) each, $seconds s" >&2

mkdir -p "$work"
status=0
"$here/run.sh" "$seconds" "${targets[@]}" | tee "$work/summary.txt" || status=1

# Per worker, the figure to compare with a run of one worker.
echo "exec/s per worker:"
while read -r t _ execs unit rate _; do
    [ "${unit:-}" = executions ] || continue
    printf '  %-22s %8s\n' "$t" "$(( rate / share ))"
done <"$work/summary.txt"

# New coverage into the committed corpora. -merge=1 reads the committed corpus first, so an
# input is added only when it reaches something the committed ones do not; without counters
# (-use_counters=0) "something" is an edge not yet taken, not one taken more often.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
for t in "${targets[@]}"; do
    found="$work/$t/corpus"
    [ -d "$found" ] || continue
    corpus="$here/corpus/${fuzz_inputs[$t]}"
    before=$(ls "$corpus" | wc -l)
    (cd "$work/$t" && "$build/tests/fuzz/fuzz_$t" -merge=1 -use_counters=0 -max_len=16384 "$corpus" "$found" >merge.txt 2>&1) ||
        { echo "merge of $t failed: see $work/$t/merge.txt" >&2; status=1; }
    after=$(ls "$corpus" | wc -l)
    echo "corpus $t: $before -> $after inputs"
done
exit $status
