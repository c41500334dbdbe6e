// The position of the last of `count` ascending values, `valueAt(i)`, that
// is at most `key`, or -1 where none is: the binary search by which the
// tracer looks up its sorted tables (the code's bodies, the line table, the
// stretches the instrumentation moved, the functions by address).
export function lastAtOrBefore(count, key, valueAt) {
    if (count === 0 || valueAt(0) > key) {
        return -1;
    }
    let low = 0;
    let high = count - 1;
    while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (valueAt(middle) <= key) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}
