#!/usr/bin/env bash
# Checks that every source file is formatted as .clang-format says and that
# clang-tidy, with the checks in .clang-tidy, finds nothing in the program.
# Usage: scripts/lint.sh [build folder for compile_commands.json]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-lint}

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.c')
clang-format --dry-run --Werror "${sources[@]}"

cmake -S . -B "$build" -DLIFETIMES_BUILD_TESTS=OFF >/dev/null
# clang-tidy counts the warnings it suppressed in system headers on standard
# error; its findings go to standard output and fail the check.
clang-tidy --quiet -p "$build" src/lifetimes.cpp 2> >(grep -v "warnings generated" >&2)
