#!/usr/bin/env bash
# Builds the program for each platform that can be checked from an x86-64
# Linux machine, runs the process-level tests against each build, and prints
# one table: each compiler of the matrix; the C++ standard library libc++ 19
# (with clang 19) linked dynamically and statically; six CPU architectures,
# cross-compiled and run under qemu's user mode; and Windows, built with
# MinGW-w64 and run under wine.
# The tests are built once, for this machine; a row builds the program and the
# experiments as a user would, and the tests run the program through the row's
# emulator. Each row's full log is in
# build-platforms/<row>.log.
# Usage: scripts/platforms.sh   (ROW_JOBS sets how many rows run at once)
# Needs the Debian packages that .ci/run installs for it.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/rows.sh
root=build-platforms
host=$root/host
tests=$host/tests/lifetimes_tests

# Every process-level test, on Linux.
linux_checks='Readable/*:Conditions/*:Outputs/*:Limits/*'
# On Windows, not these: a terminal, which wine draws on with control sequences
# of its own; the write calls, which wine makes to a descriptor of its own, not
# to descriptor 1; a file-size limit, which Windows does not have and whose
# signal wine leaves at its default; an argument of 100,000 bytes, longer than
# a Windows command line may be; and an empty environment, in which wine
# cannot start.
windows_checks='Readable/OutputTo.*/File:Readable/OutputTo.*/Pipe:Conditions/*:Outputs/*'
windows_checks+=':-*/VeryLongArgument:*/EmptyEnvironment'

# A row is: target, then how it is configured: a compiler, libc++ and how it
# links, or the target's toolchain file.
rows=(
    "x86_64-linux g++-11"
    "x86_64-linux g++-12"
    "x86_64-linux clang++-13"
    "x86_64-linux clang++-14"
    "x86_64-linux clang++-15"
    "x86_64-linux clang++-16"
    "x86_64-linux clang++-19"
    "x86_64-linux libc++ dynamic"
    "x86_64-linux libc++ static"
    "aarch64-linux toolchain"
    "armhf-linux toolchain"
    "riscv64-linux toolchain"
    "ppc64le-linux toolchain"
    "s390x-linux toolchain"
    "i686-linux toolchain"
    "x86_64-windows toolchain"
)

# The compiler and its libraries, as the build's compiler reports them.
versions() {
    local dir=$1 compiler flags macros
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake)
    flags=$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$dir/CMakeCache.txt")
    # shellcheck disable=SC2086
    macros=$(echo '#include <cstdio>' | "$compiler" $flags -E -dM -x c++ -)
    macro() { sed -n "s/^#define $1 \(.*\)/\1/p" <<<"$macros"; }
    if [[ -n $(macro __clang_major__) ]]; then
        echo "clang++ $(macro __clang_major__).$(macro __clang_minor__).$(macro __clang_patchlevel__)"
    else
        echo "g++ $(macro __GNUC__).$(macro __GNUC_MINOR__).$(macro __GNUC_PATCHLEVEL__)"
    fi
    local libcxx cxx c
    libcxx=$(macro _LIBCPP_VERSION)
    if [[ -n $libcxx ]]; then
        cxx="libc++ $((libcxx / 10000)).$((libcxx / 100 % 100)).$((libcxx % 100))"
    else
        cxx="libstdc++ $(macro _GLIBCXX_RELEASE)"
    fi
    if [[ -n $(macro __MINGW64_VERSION_MAJOR) ]]; then
        c="mingw-w64 $(macro __MINGW64_VERSION_MAJOR).$(macro __MINGW64_VERSION_MINOR) msvcrt"
    else
        c="glibc $(macro __GLIBC__).$(macro __GLIBC_MINOR__)"
    fi
    echo "$cxx, $c"
}

# What runs the program, as it reports itself.
runner() {
    local emulator
    emulator=$(head -n -1 "$1/lifetimes-command.txt" | head -1)
    case $emulator in
    "") echo "natively" ;;
    wine) wine --version 2>/dev/null | sed 's/^wine-\([^ ]*\).*/wine \1/' ;;
    *) "$emulator" --version | sed -n '1s/^\([^ ]*\) version \([^ ]*\).*/\1 \2/p' ;;
    esac
}

run_row() {
    local target=$1 how=$2 linking=${3:-}
    local name dir start=$SECONDS result=pass
    name=$(row_name "$@")
    dir=$root/$name
    local configure=(-S . -B "$dir" -G Ninja -DLIFETIMES_BUILD_TESTS=OFF
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
    local checks=$linux_checks line_end=LF
    case $how in
    toolchain) configure+=(--toolchain "cmake/toolchains/$target.cmake") ;;
    libc++)
        configure+=(-DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_CXX_FLAGS=-stdlib=libc++
            -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++)
        [[ $linking == dynamic ]] && configure+=(-DLIFETIMES_STATIC=OFF)
        ;;
    *) configure+=(-DCMAKE_CXX_COMPILER="$how") ;;
    esac
    if [[ $target == *-windows ]]; then
        checks=$windows_checks line_end=CRLF
    fi
    {
        if ! cmake "${configure[@]}"; then
            result="fail (configure)"
        elif ! cmake --build "$dir"; then
            result="fail (build)"
        else
            {
                versions "$dir"
                runner "$dir"
            } >"$root/$name.cells"
            LIFETIMES_COMMAND_FILE=$dir/lifetimes-command.txt LIFETIMES_LINE_END=$line_end \
                "$tests" --gtest_filter="$checks" || result="fail (tests)"
            grep -c '^\[       OK \]' "$root/$name.log" >>"$root/$name.cells"
        fi
    } >"$root/$name.log" 2>&1
    printf '%s %s\n' $((SECONDS - start)) "$result" >"$root/$name.result"
}

# The table's cells for a row, but its result and time.
row_cells() {
    local name cells=()
    name=$(row_name "$@")
    [[ -f $root/$name.cells ]] && mapfile -t cells <"$root/$name.cells"
    case $2 in
    toolchain) echo "$1" ;;
    libc++) echo "$1, $3" ;;
    *) echo "$1, $2" ;;
    esac
    for i in 0 1 2 3; do echo "${cells[i]:--}"; done
}

run_rows_if_worker "$@"

rm -rf "$root"
mkdir -p "$root"
# The tests, built once, for this machine.
if ! { cmake -S . -B "$host" -G Ninja && cmake --build "$host" --target lifetimes_tests; } \
    >"$root/host.log" 2>&1; then
    echo "the tests could not be built: see $root/host.log"
    echo "platforms: 0 passed, ${#rows[@]} failed"
    exit 1
fi
# Wine speaks on standard error while it makes its prefix: make it now, so
# that no test sees it.
export WINEDEBUG=-all WINEPREFIX=$PWD/$root/wine-prefix
wine wineboot --init >"$root/wine-prefix.log" 2>&1 </dev/null

format='%-28s %-15s %-35s %-20s %-6s %-7s %s\n'
header=(target compiler libraries "runs under" tests result seconds)
run_rows platforms
status=$?
wineserver -k 2>/dev/null
exit $status
