#!/usr/bin/env bash
# Builds and tests the project in every combination of compiler (g++,
# clang++), language standard (C++11 to C++23) and build type (Debug,
# Release), with warnings as errors; then the sanitizer build with each
# compiler, a build without GoogleTest, and the lint check. Rows run in parallel; the table at the end
# has one row a combination, and each row's full log is in
# build-matrix/<row>.log.
# Usage: scripts/matrix.sh   (MATRIX_JOBS sets how many rows run at once)
set -uo pipefail
cd "$(dirname "$0")/.."
root=build-matrix

# A row is: compiler, standard ("default" for the compiler's own), preset.
rows=()
for compiler in g++ clang++; do
    for standard in 11 14 17 20 23; do
        for preset in debug release; do
            rows+=("$compiler $standard $preset")
        done
    done
    rows+=("$compiler default sanitize")
done
rows+=("g++ default without-googletest" "clang-tidy - lint")

name_of() { echo "$1-$2-$3"; }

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

# One row, in a worker of its own: configure, build and test in its own folder.
run_row() {
    local compiler=$1 standard=$2 preset=$3
    local name dir start=$SECONDS result=pass
    name=$(name_of "$@")
    dir=$root/$name
    local configure=(--preset "$preset" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$compiler"
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
    [[ $standard != default ]] && configure+=(-DCMAKE_CXX_STANDARD="$standard")
    {
        if [[ $preset == lint ]]; then
            scripts/lint.sh "$dir" || result="fail (lint)"
        elif [[ $preset == without-googletest ]]; then
            check_without_googletest "$dir" || result="fail (no GTest)"
        elif ! cmake "${configure[@]}"; then
            result="fail (configure)"
        elif ! cmake --build "$dir" -j 2; then
            result="fail (build)"
        elif ! ctest --test-dir "$dir" --output-on-failure; then
            result="fail (tests)"
        fi
    } >"$root/$name.log" 2>&1
    printf '%s %s\n' $((SECONDS - start)) "$result" >"$root/$name.result"
}

if [[ ${1:-} == --row ]]; then
    run_row "${@:2}"
    exit 0
fi

rm -rf "$root"
mkdir -p "$root"
start=$SECONDS
printf '%s\n' "${rows[@]}" | xargs -P "${MATRIX_JOBS:-$(nproc)}" -L 1 "$0" --row

passed=0
failed=0
format='%-10s %-9s %-19s %-17s %s\n'
# shellcheck disable=SC2059
printf "$format" compiler standard build result seconds
for row in "${rows[@]}"; do
    read -r compiler standard preset <<<"$row"
    seconds=- result="fail (no result)"
    read -r seconds result <"$root/$(name_of $row).result"
    # shellcheck disable=SC2059
    printf "$format" "$compiler" "$standard" "$preset" "$result" "$seconds"
    if [[ $result == pass ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "took $((SECONDS - start)) s"
echo "matrix: $passed passed, $failed failed"
((failed == 0))
