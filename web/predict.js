// Predict: before each step that writes a line, the page asks which line
// comes next, and then which object it belongs to, and keeps the score.
import { element } from './dom.js';

// The questions for step `index`, or null where there is none to ask (the
// markers, the start and the end).
export function questionFor(model, index) {
    const step = model.steps[index];
    if (step?.kind !== 'line') {
        return null;
    }
    const texts = [...new Set(model.lines.map((line) => line.text))];
    const before = model.steps[index - 1]?.alive ?? [];
    const ids = [...new Set([...before, ...step.alive])].sort((a, b) => a - b);
    const objects = step.untraced ? null : [
        ...ids.map((id) => ({ value: String(id), label: model.objects[id].name, detail: model.objects[id].declared })),
        { value: 'none', label: 'none: a line the program writes itself' },
    ];
    return { step, texts, objects };
}

export const lineIsRight = (question, text) => text === question.step.text;
export const objectIsRight = (question, value) => value === String(question.step.object ?? 'none');

function choices(name, legend, options) {
    return element('fieldset', {}, element('legend', {}, legend),
        options.map((option, index) => element('label', {},
            element('input', { type: 'radio', name, value: option.value, required: index === 0 }),
            ' ', element('span', { class: 'text' }, option.label),
            option.detail ? ` (${option.detail})` : '')));
}

// Asks `question` in `form`; resolves to the verdict paragraphs and the points won.
export function ask(form, question, focus) {
    return new Promise((resolve) => {
        const verdicts = [];
        let points = 0;
        const round = (name, legend, options, isRight, rightText, then) => {
            form.replaceChildren(...verdicts.map((verdict) => verdict.cloneNode(true)),
                choices(name, legend, options),
                element('button', { type: 'submit' }, 'Check'));
            form.hidden = false;
            if (focus || verdicts.length > 0) {
                form.querySelector('input').focus();
            }
            form.onsubmit = (event) => {
                event.preventDefault();
                const chosen = new FormData(form).get(name);
                const right = isRight(chosen);
                points += right ? 1 : 0;
                verdicts.push(element('p', { 'data-verdict': right ? 'right' : 'wrong' },
                    right ? `Right: ${rightText}.` : `Not so: ${rightText}.`));
                then();
            };
        };
        const done = () => {
            form.hidden = true;
            form.replaceChildren();
            resolve({ verdicts, points });
        };
        const { step } = question;
        round('line', 'Which line comes next?', question.texts.map((text) => ({ value: text, label: text })),
              (text) => lineIsRight(question, text), `the next line is "${step.text}"`,
              () => (question.objects
                  ? round('object', `Whose line is "${step.text}"?`, question.objects,
                          (value) => objectIsRight(question, value),
                          step.object === null ? 'no object\'s: the program writes it itself'
                              : `it is ${question.objects.find((option) => option.value === String(step.object)).label}'s`,
                          done)
                  : done()));
    });
}
