// The one reader, in JavaScript, of the documents that the project's parts
// pass to each other (schemas/): each is held to its JSON Schema before
// anything reads it, and one that breaks it fails here, as Invalid, naming
// the path of the bad field. The validators are ajv's, compiled from the
// schemas as the page is assembled (validators.js beside this file, made by
// make_validators.mjs), so the page runs no compiler of its own.
import * as validators from './validators.js';

export class Invalid extends Error {}

// A field's path as code would reach it: lines[3].storage.
function pathOf(pointer) {
    const words = pointer.split('/').slice(1).map((word) => word.replace(/~1/g, '/').replace(/~0/g, '~'));
    return words.map((word) => (/^[0-9]+$/.test(word) ? `[${word}]` : `.${word}`)).join('').replace(/^\./, '')
        || 'the document itself';
}

// `document` where it holds to the schema of `kind` (trace, runs, why,
// playground-request, playground-answer, playground-compilers,
// browser-answer), else Invalid.
export function validate(kind, document, what = 'the document') {
    const check = validators[kind.replace(/-(.)/g, (_, letter) => letter.toUpperCase())];
    if (!check) {
        throw new Error(`no schema for ${kind}`);
    }
    if (!check(document)) {
        // The deepest error is the bad field; those above it only say that a
        // choice (a trace, or null) did not match as a whole.
        const error = check.errors.reduce((deepest, each) =>
            (each.instancePath.split('/').length > deepest.instancePath.split('/').length ? each : deepest));
        throw new Invalid(`${what} is no valid ${kind} (schemas/${kind}.schema.json): at ${pathOf(error.instancePath)}: ${error.message}`);
    }
    return document;
}
