# Sourced by the scripts that build and test the project in many ways at once.
# The caller sets:
#   root    the folder for the rows' builds, logs and results
#   rows    an array, one row a string of words
#   format  the printf format of a table line, one %s a column
#   header  an array, the table's column names
# and defines run_row, which takes a row's words, does the work with its output
# in "$root/$(row_name WORDS).log" and writes "SECONDS RESULT" (RESULT "pass"
# or "fail (why)") to "$root/$(row_name WORDS).result"; and row_cells, which
# prints a row's table cells but the last two (result, seconds), one a line.
# The caller starts with `run_rows_if_worker "$@"` and ends with
# `run_rows LABEL`: the last line of the table is "LABEL: N passed, N failed".

row_name() { local IFS=-; echo "$*" | tr -c 'A-Za-z0-9.+_\n-' '_'; }

# The script runs itself once a row, in parallel: this is that run.
run_rows_if_worker() {
    if [[ ${1:-} == --row ]]; then
        run_row "${@:2}"
        exit 0
    fi
}

run_rows() {
    local label=$1 start=$SECONDS passed=0 failed=0 row seconds result
    mkdir -p "$root"
    rm -f "$root"/*.result
    printf '%s\n' "${rows[@]}" | xargs -P "${ROW_JOBS:-$(nproc)}" -L 1 "$0" --row
    # shellcheck disable=SC2059
    printf "$format" "${header[@]}"
    for row in "${rows[@]}"; do
        local name
        # shellcheck disable=SC2086
        name=$(row_name $row)
        seconds=- result="fail (no result)"
        [[ -f $root/$name.result ]] && read -r seconds result <"$root/$name.result"
        local cells
        # shellcheck disable=SC2086
        mapfile -t cells < <(row_cells $row)
        # shellcheck disable=SC2059
        printf "$format" "${cells[@]}" "$result" "$seconds"
        if [[ $result == pass ]]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
        fi
    done
    echo "took $((SECONDS - start)) s"
    echo "$label: $passed passed, $failed failed"
    ((failed == 0))
}
