#!/usr/bin/env bash
# Builds and tests the project in every combination of compiler (g++ 11 and
# 12, clang++ 13 to 16 and 19), language standard (C++11 to C++23, and C++26
# where the compiler takes it) and build type (Debug, Release), with warnings
# as errors; then the sanitizer build with three of the compilers, a build
# without GoogleTest, and the lint check. Rows run in parallel; the table at
# the end has one row a combination, and each row's full log is in
# build-matrix/<row>.log. A compiler that is not installed fails its rows.
# Usage: scripts/matrix.sh   (ROW_JOBS sets how many rows run at once)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/rows.sh
root=build-matrix

compilers=(g++-11 g++-12 clang++-13 clang++-14 clang++-15 clang++-16 clang++-19)
sanitized=(g++-12 clang++-14 clang++-19)

# CMake 3.25 knows no flag for C++26: where the compiler takes -std=c++2c, the
# row passes it itself. CMake adds no flag of its own then, because every
# compiler here defaults to a standard that contains the sources' C++11.
takes_cxx26() { echo 'int main() {}' | "$1" -std=c++2c -x c++ -fsyntax-only - 2>/dev/null; }

# Without GoogleTest the program still builds and runs, and the test command
# fails, naming the package that brings the tests.
check_without_googletest() {
    local dir=$1 expected
    expected=$(sed -n '/^<!-- program output -->$/,/^```$/p' README.md | sed '1,2d;$d')
    cmake -S . -B "$dir" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON &&
        cmake --build "$dir" &&
        diff <("$dir/lifetimes") <(printf '%s\n' "$expected") &&
        ! ctest --test-dir "$dir" --output-on-failure --no-tests=error >"$dir/ctest.log" 2>&1 &&
        grep -q libgtest-dev "$dir/ctest.log"
}

# One row, in a run of its own: configure, build and test in its own folder.
run_row() {
    local compiler=$1 standard=$2 preset=$3
    local name dir start=$SECONDS result=pass
    name=$(row_name "$@")
    dir=$root/$name
    local configure=(--preset "$preset" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$compiler"
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
    case $standard in
    default) ;;
    26) configure+=(-DCMAKE_CXX_FLAGS=-std=c++2c) ;;
    *) configure+=(-DCMAKE_CXX_STANDARD="$standard") ;;
    esac
    {
        if [[ $preset == lint ]]; then
            scripts/lint.sh "$dir" || result="fail (lint)"
        elif [[ $preset == without-googletest ]]; then
            check_without_googletest "$dir" || result="fail (no GTest)"
        elif ! cmake "${configure[@]}"; then
            result="fail (configure)"
        elif ! cmake --build "$dir" -j 2; then
            result="fail (build)"
        elif ! ctest --test-dir "$dir" --output-on-failure --no-tests=error; then
            result="fail (tests)"
        fi
    } >"$root/$name.log" 2>&1
    printf '%s %s\n' $((SECONDS - start)) "$result" >"$root/$name.result"
}

# The table's cells for a row, but its result and time.
row_cells() { printf '%s\n' "$@"; }

run_rows_if_worker "$@"

# A row is: compiler, standard ("default" for the compiler's own), preset.
rows=()
for compiler in "${compilers[@]}"; do
    standards=(11 14 17 20 23)
    takes_cxx26 "$compiler" && standards+=(26)
    for standard in "${standards[@]}"; do
        for preset in debug release; do
            rows+=("$compiler $standard $preset")
        done
    done
done
for compiler in "${sanitized[@]}"; do
    rows+=("$compiler default sanitize")
done
rows+=("g++ default without-googletest" "clang-tidy - lint")

format='%-11s %-9s %-19s %-17s %s\n'
header=(compiler standard build result seconds)
rm -rf "$root"
run_rows matrix
