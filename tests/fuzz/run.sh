#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in
# a build of their own and runs every target for SECONDS seconds (default 60), all at once.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET...]      TARGET: plate_file plate_file_viewer
#                  plate_file_keys plate_file_viewer_keys plate_file_load plate_dump
#                  user_symbols_editor user_symbols_viewer title_decoder title_round_trip
#                  editing_session plate_assemble viewer_session plate_diff
#                  (default: every target)
# Environment:
#   QUORVAN_FUZZ_BUILD  build directory               (default: build/fuzz)
#   QUORVAN_FUZZ_WORK   corpora grown and findings    (default: build/fuzz-work)
#   QUORVAN_FUZZ_FORKS  worker processes per target   (default: 1; more uses libFuzzer's -fork)
#   QUORVAN_FUZZ_FORKS_<target>  the same for one target
#
# Every finding (crash, sanitizer report, failed check, timeout, out-of-memory) is written to
# WORK/<target>/ and makes the script exit with status 1 after all targets have run. Keep it
# under tests/fuzz/regressions/<target>/ once its cause is fixed: ctest then runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
shift || true
build=${QUORVAN_FUZZ_BUILD:-$root/build/fuzz}
work=${QUORVAN_FUZZ_WORK:-$root/build/fuzz-work}
forks=${QUORVAN_FUZZ_FORKS:-1}
jobs=$(nproc)

# Tools that run during the build (the title picture's encoder) are instrumented too.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVAN_FUZZ=ON -DQUORVAN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(plate_file plate_file_viewer plate_file_keys plate_file_viewer_keys plate_file_load
    plate_dump user_symbols_editor user_symbols_viewer title_decoder title_round_trip editing_session
    plate_assemble viewer_session plate_diff)

max_len() {
    case $1 in
    plate_file* | plate_dump) echo 13000 ;; # past the 12,006 bytes of a plate buffer
    user_symbols_editor | user_symbols_viewer) echo 600 ;; # past the 454 bytes read
    title_decoder | title_round_trip) echo 16384 ;; # the title picture is about 6,000
    editing_session) echo 2048 ;;
    plate_assemble) echo 8192 ;; # the dump of a plate of a few hundred records
    viewer_session) echo 4096 ;; # a few small plates: the drawing is the plate targets' part
    plate_diff) echo 8192 ;;     # two plates of some hundred records
    esac
}
# The folder of a target's corpus and regressions: the other plate_file_ targets and the dump
# share the plate files', the round trip the title decoder's, the two programs' symbol targets
# user_symbols.
inputs() {
    case $1 in
    plate_file_* | plate_dump) echo plate_file ;;
    user_symbols_editor | user_symbols_viewer) echo user_symbols ;;
    title_round_trip) echo title_decoder ;;
    *) echo "$1" ;;
    esac
}
dictionary() {
    case $1 in
    plate_file* | plate_dump | user_symbols_editor | user_symbols_viewer) echo "$here/plate.dict" ;;
    title_decoder | title_round_trip) echo "$here/title.dict" ;;
    editing_session) echo "$here/session.dict" ;;
    plate_assemble) echo "$here/assemble.dict" ;;
    viewer_session) echo "$here/viewer.dict" ;;
    plate_diff) echo "$here/diff.dict" ;;
    esac
}

# Every error is still detected; only the stacks of where a block was allocated and freed are
# left out of a report, since collecting them at every allocation slows every input: run the
# finding again under its fuzz_<target> program for them.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:malloc_context_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/findings"
    seeds=("$here/corpus/$(inputs "$t")")
    [ -d "$here/regressions/$(inputs "$t")" ] && seeds+=("$here/regressions/$(inputs "$t")")
    n="QUORVAN_FUZZ_FORKS_$t"
    n=${!n:-$forks}
    fork=()
    [ "$n" -gt 1 ] && fork=(-fork="$n")
    (
        cd "$work/$t"
        "$build/tests/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
            -max_len="$(max_len "$t")" -dict="$(dictionary "$t")" -print_final_stats=1 \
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
