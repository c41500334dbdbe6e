#!/usr/bin/env bash
# Builds and tests the project in every combination of compiler (g++,
# clang++), language standard (C++11 to C++23) and build type (Debug,
# Release), with warnings as errors; then the sanitizer build with each
# compiler, and the lint check. Prints one row a combination with its result;
# each row's full log is in build-matrix/<row>.log.
# Usage: scripts/matrix.sh   (MATRIX_JOBS sets how many rows build at once)
set -uo pipefail
cd "$(dirname "$0")/.."
root=build-matrix
compilers=(g++ clang++)
standards=(11 14 17 20 23)
presets=(debug release)

# One row, run in a worker: configure, build and test in its own folder.
# Arguments: row name, then the cmake configure arguments.
one() {
    local name=$1
    shift
    local dir=$root/$name log=$root/$name.log start=$SECONDS result=pass
    {
        if [[ $name == lint ]]; then
            scripts/lint.sh "$dir" || result="fail (lint)"
        else
            cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" ||
                result="fail (configure)"
            [[ $result == pass ]] && { cmake --build "$dir" -j 2 || result="fail (build)"; }
            [[ $result == pass ]] && { ctest --test-dir "$dir" --output-on-failure ||
                result="fail (tests)"; }
        fi
    } >"$log" 2>&1
    printf '%s %s\n' $((SECONDS - start)) "$result" >"$root/$name.result"
}

if [[ ${1:-} == --one ]]; then
    shift
    one "$@"
    exit 0
fi

rm -rf "$root"
mkdir -p "$root"
rows=()
for compiler in "${compilers[@]}"; do
    for standard in "${standards[@]}"; do
        for preset in "${presets[@]}"; do
            rows+=("$compiler-c++$standard-$preset --preset $preset -DCMAKE_CXX_COMPILER=$compiler -DCMAKE_CXX_STANDARD=$standard")
        done
    done
    rows+=("$compiler-default-sanitize --preset sanitize -DCMAKE_CXX_COMPILER=$compiler")
done
rows+=("lint")

start=$SECONDS
printf '%s\n' "${rows[@]}" |
    xargs -P "${MATRIX_JOBS:-$(nproc)}" -L 1 "$0" --one

passed=0
failed=0
printf '%-28s %-18s %s\n' row result seconds
for row in "${rows[@]}"; do
    name=${row%% *}
    read -r seconds result <"$root/$name.result"
    printf '%-28s %-18s %s\n' "$name" "$result" "$seconds"
    [[ $result == pass ]] && passed=$((passed + 1)) || failed=$((failed + 1))
done
echo "took $((SECONDS - start)) s"
echo "matrix: $passed passed, $failed failed"
((failed == 0))
