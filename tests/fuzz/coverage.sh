#!/usr/bin/env bash
# Which code the fuzz corpora reach: a clang build with source-based coverage
# (-fprofile-instr-generate -fcoverage-mapping) runs every input under tests/fuzz/corpus/ and
# tests/fuzz/regressions/ through the fuzz targets' entries (the fuzz_regression_tests program
# calls the same functions as the fuzzers), then prints line and branch coverage per source
# file of the rooms below (`rooms`), and writes an HTML report.
#
#   tests/fuzz/coverage.sh
# Environment:
#   QUORVAN_COVERAGE_BUILD  build directory   (default: build/coverage; the report goes to
#                                              BUILD/html/index.html, the table to BUILD/report.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QUORVAN_COVERAGE_BUILD:-$root/build/coverage}
rooms=(state graphics document screens editor title viewer tools)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4
profdata=$(command -v llvm-profdata || ls /usr/bin/llvm-profdata-* 2>/dev/null | tail -1)
cov=$(command -v llvm-cov || ls /usr/bin/llvm-cov-* 2>/dev/null | tail -1)
[ -n "$profdata" ] && [ -n "$cov" ] || { echo "coverage.sh: llvm-profdata and llvm-cov are needed (Debian: llvm)" >&2; exit 2; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
flags="-fprofile-instr-generate -fcoverage-mapping"
mkdir -p "$build/profiles"
# Programs that run during the build (the title picture's encoder) write profiles too: apart.
export LLVM_PROFILE_FILE="$build/profiles/build-%p.profraw"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DQUORVAN_BENCH=OFF "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_regression_tests
rm -f "$build"/profiles/*.profraw

program="$build/tests/fuzz/fuzz_regression_tests"
LLVM_PROFILE_FILE="$build/profiles/inputs-%p.profraw" "$program" >"$build/run.txt" 2>&1 ||
    { echo "coverage.sh: an input failed its checks, see $build/run.txt" >&2; exit 1; }
"$profdata" merge -sparse "$build"/profiles/inputs-*.profraw -o "$build/inputs.profdata"

sources=()
for d in "${rooms[@]}"; do sources+=("$root/$d"); done
"$cov" report "$program" -instr-profile="$build/inputs.profdata" "${sources[@]}" >"$build/report.txt"
rm -rf "$build/html"
"$cov" show "$program" -instr-profile="$build/inputs.profdata" -format=html -show-branches=count \
    -output-dir="$build/html" "${sources[@]}" >/dev/null

# File, lines and branches covered, from llvm-cov's table (Filename Regions Missed Cover
# Functions Missed Executed Lines Missed Cover Branches Missed Cover).
awk -v root="$root/" 'NR > 2 && $1 != "TOTAL" && NF >= 13 && $1 !~ /^-/ {
        f = $1; sub(root, "", f)
        printf "%-44s lines %7s of %5d   branches %7s of %5d\n", f, $10, $8, $13, $11
    }
    $1 == "TOTAL" { printf "%-44s lines %7s of %5d   branches %7s of %5d\n", "total", $10, $8, $13, $11 }' \
    "$build/report.txt"
# Source files the fuzz entries do not link at all (program mains, the window, build tools).
for d in "${rooms[@]}"; do
    find "$root/$d" -name '*.cpp' | sort | while read -r f; do
        awk -v f="${f#"$root/"}" -v r="$root/" '{sub(r, "", $1)} $1 == f {found = 1} END {exit !found}' "$build/report.txt" || printf '%-44s not linked into the fuzz entries\n' "${f#"$root/"}"
    done
done
echo "HTML report: $build/html/index.html"
