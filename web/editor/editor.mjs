// The code editor of the mode "Your program": CodeMirror 6 with C++, its
// compile errors marked at their lines, and the declaration of the object
// behind the current step lit. esbuild bundles this file and the packages it
// imports into editor.js in the page's folder.
import { basicSetup, EditorView } from 'codemirror';
import { cpp } from '@codemirror/lang-cpp';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { EditorState, Prec, StateEffect, StateField } from '@codemirror/state';
import { Decoration, keymap } from '@codemirror/view';
import { tags } from '@lezer/highlight';

// CodeMirror's own colours, darkened where they would not meet WCAG AA's
// contrast of 4.5:1 on the page's paper, and on the lit line.
const colours = HighlightStyle.define([
    { tag: tags.keyword, color: '#6a1b9a' },
    { tag: [tags.typeName, tags.standard(tags.name)], color: '#00695c' },
    { tag: [tags.string, tags.character], color: '#a31515' },
    { tag: [tags.number, tags.bool], color: '#1b5e20' },
    { tag: tags.comment, color: '#595959', fontStyle: 'italic' },
    { tag: [tags.processingInstruction, tags.macroName], color: '#4e342e' },
    { tag: tags.definition(tags.variableName), color: '#0d47a1' },
    { tag: tags.function(tags.variableName), color: '#0d47a1' },
]);

const light = StateEffect.define();
const litLine = StateField.define({
    create: () => Decoration.none,
    update(lit, transaction) {
        for (const effect of transaction.effects) {
            if (effect.is(light)) {
                const line = effect.value;
                lit = line === null ? Decoration.none : Decoration.set([
                    Decoration.line({ class: 'cm-lit', attributes: { 'aria-current': 'true' } })
                        .range(transaction.state.doc.line(line).from)]);
            }
        }
        return transaction.docChanged ? Decoration.none : lit;
    },
    provide: (field) => EditorView.decorations.from(field),
});

// An editor in `parent` holding `text`; `run` is called on Ctrl+Enter
// (Cmd+Enter on a Mac), `changed` after every edit.
export function createEditor(parent, text, { run, changed, label }) {
    return new EditorView({
        parent,
        state: EditorState.create({
            doc: text,
            extensions: [
                Prec.highest(keymap.of([{ key: 'Mod-Enter', run: () => { run(); return true; } }])),
                basicSetup, cpp(), syntaxHighlighting(colours), lintGutter(), litLine,
                EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0' }),
                EditorView.updateListener.of((update) => update.docChanged && changed()),
            ],
        }),
    });
}

export function setText(view, text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

// Marks each diagnostic at its line (and column, where it has one).
export function markDiagnostics(view, diagnostics) {
    const doc = view.state.doc;
    const marks = diagnostics.filter((d) => d.line >= 1 && d.line <= doc.lines).map((d) => {
        const line = doc.line(d.line);
        const from = Math.min(line.from + Math.max(0, (d.column ?? 1) - 1), line.to);
        return {
            from, to: Math.max(from, line.to),
            severity: d.severity === 'note' ? 'info' : d.severity === 'warning' ? 'warning' : 'error',
            message: d.message,
        };
    });
    view.dispatch(setDiagnostics(view.state, marks));
}

// Lights `line` (a number from 1), or nothing where it is null, and scrolls
// it into view inside the editor.
export function lightLine(view, line) {
    const valid = line !== null && line >= 1 && line <= view.state.doc.lines;
    view.dispatch({
        effects: [light.of(valid ? line : null),
                  ...(valid ? [EditorView.scrollIntoView(view.state.doc.line(line).from, { y: 'center' })] : [])],
    });
}
