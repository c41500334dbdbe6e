"""A trace as a table for a person: one row per line the program wrote, and
where main was entered and returned."""

HEADINGS = ("line", "write", "thread", "text", "event", "object", "storage", "declared")
NUMBERS = 3  # the columns of numbers, aligned right


def ending(trace):
    if trace["signal"]:
        return f"ended by the signal {trace['signal']}"
    return f"exited with status {trace['exit']}"


def table(trace):
    rows = [HEADINGS] + [
        (str(number), str(line["write"]), str(line["thread"]), line["text"],
         "" if line["event"] == "other" else line["event"],
         line["object"] or "", line["storage"] or "", line["declared"] or "")
        for number, line in enumerate(trace["lines"], start=1)]
    widths = [max(len(row[column]) for row in rows) for column in range(len(HEADINGS))]
    texts = ["  ".join([cell.rjust(width) for cell, width in zip(row[:NUMBERS], widths)]
                       + [cell.ljust(width) for cell, width in zip(row[NUMBERS:], widths[NUMBERS:])]).rstrip()
             for row in rows]

    # A marker goes after the heading and the number of lines written before it.
    indent = " " * (sum(widths[:NUMBERS]) + 2 * NUMBERS)
    markers = [(trace["main"]["entered"], "main entered"), (trace["main"]["returned"], "main returns")]
    for lines_before, label in reversed(markers):
        if lines_before is not None:
            texts.insert(1 + lines_before, f"{indent}-- {label} --")
    return "\n".join(texts) + f"\n\n{trace['program']} {ending(trace)}\n"
