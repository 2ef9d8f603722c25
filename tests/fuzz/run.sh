#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# a build of their own and runs every target for SECONDS seconds (default 60), all at once.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]      TARGET: a row of targets.txt (default: every one)
# Environment:
#   QUORVAN_FUZZ_BUILD  build directory               (default: build/fuzz)
#   QUORVAN_FUZZ_WORK   corpora grown and findings    (default: build/fuzz-work)
#   QUORVAN_FUZZ_FORKS  worker processes per target   (default: 1; more uses libFuzzer's -fork)
#   QUORVAN_FUZZ_FORKS_<target>  the same for one target
#   QUORVAN_FUZZ_JOBS   jobs of the build             (default: every core, nproc)
#
# Every finding (crash, sanitizer report, failed check, timeout, out-of-memory) is written to
# WORK/<target>/ and makes the script exit with status 1 after all targets have run. Keep it
# under tests/fuzz/regressions/<target>/ once its cause is fixed: ctest then runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/targets.sh"
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${fuzz_targets[@]}")
fuzz_known "${targets[@]}"
build=${QUORVAN_FUZZ_BUILD:-$root/build/fuzz}
work=${QUORVAN_FUZZ_WORK:-$root/build/fuzz-work}
forks=${QUORVAN_FUZZ_FORKS:-1}
jobs=${QUORVAN_FUZZ_JOBS:-$(nproc)}

# Tools that run during the build (the title picture's encoder) are instrumented too.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVAN_FUZZ=ON -DQUORVAN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

# Every error is still detected; only the stacks of where a block was allocated and freed are
# left out of a report, since collecting them at every allocation slows every input: run the
# finding again under its fuzz_<target> program for them.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:malloc_context_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/findings"
    # The other plate_file_ targets and the dump share the plate files' inputs, the round trip the
    # title decoder's, the two programs' symbol targets user_symbols.
    seeds=("$here/corpus/${fuzz_inputs[$t]}")
    [ -d "$here/regressions/${fuzz_inputs[$t]}" ] && seeds+=("$here/regressions/${fuzz_inputs[$t]}")
    n="QUORVAN_FUZZ_FORKS_$t"
    n=${!n:-$forks}
    fork=()
    [ "$n" -gt 1 ] && fork=(-fork="$n")
    (
        cd "$work/$t"
        "$build/tests/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
            -max_len="${fuzz_max_len[$t]}" -dict="$here/${fuzz_dictionary[$t]}" -print_final_stats=1 \
            -artifact_prefix="$work/$t/findings/" corpus "${seeds[@]}" >log.txt 2>&1
    ) &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
    log="$work/$t/log.txt"
    # One process prints its totals at the end; with -fork the last status line holds them.
    execs=$(awk '/stat::number_of_executed_units/ {n = $2} /^#[0-9]+: cov/ {sub(/^#/, "", $1); sub(/:$/, "", $1); n = $1} END {print n + 0}' "$log")
    time=$(awk '/^INFO: exiting: / {t = $NF; sub(/s$/, "", t)} END {print t + 0}' "$log")
    rate=$(awk -v n="$execs" -v t="$time" '/stat::average_exec_per_sec/ {r = $2} END {print r ? r : (t > 0 ? int(n / t) : 0)}' "$log")
    printf '%-22s %-7s %12s executions %8s exec/s\n' "$t" "$result" "${execs:-0}" "${rate:-0}"
    if [ "$result" != ok ]; then
        ls "$work/$t/findings" | sed 's/^/    finding: /' || true
        grep -hE 'ERROR|check failed|SUMMARY' -A3 "$log" | head -20 | sed 's/^/    /' || true
    fi
done
exit $status
