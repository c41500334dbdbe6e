// The lines of a program's source that tell a destruction by `return` or by
// `goto` from the end of a scope, as tools/trace tells them
// (tools/tracing/causes.py): the lines that hold a return or goto statement
// which begins its line (after a closing brace, an `else` or a label at
// most: behind a condition on its line, `if (x) return;`, the line is
// reached whether it runs or not), and the lines that hold only a closing
// brace, where compilers put the destructions of the blocks it leaves.
const LEAVING = /^\s*(?:\}\s*)?(?:else\s+)?(?:\w+\s*:(?!:)\s*)?(return|goto)\b/;

// `files`: {name: text}. Returns `leaving`, [{file, line, word}], and
// `closing`, the lines of closing braces as `file:line`.
export function leavingLines(files) {
    const leaving = [];
    const closing = [];
    for (const [file, text] of Object.entries(files)) {
        if (typeof text !== 'string') {
            continue;
        }
        text.split('\n').forEach((whole, index) => {
            const code = whole.split('//')[0];
            const found = LEAVING.exec(code);
            if (found) {
                leaving.push({ file, line: index + 1, word: found[1] });
            }
            if (code.trim() === '}' || code.trim() === '};') {
                closing.push(`${file}:${index + 1}`);
            }
        });
    }
    return { leaving, closing };
}
