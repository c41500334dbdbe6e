// The step panel, a live region: what the current step is, what it did, and
// why, with the rule's sections and the README's place for it.
import { element } from './dom.js';
import { describeStep, describeEnding } from './describe.js';

export function whyParagraph(reason) {
    return element('p', { class: 'why' },
        element('strong', {}, 'Why: '), reason.why,
        reason.sections.length > 0 ? ` ${reason.sections.join(', ')}.` : '',
        ' ', element('a', { href: reason.href }, `README: ${reason.title}`));
}

// `verdicts`, where the step was predicted: the paragraphs that say how.
export function renderStep(panel, { step, model, reasons, differs, verdicts = [] }) {
    const [first, ...rest] = describeStep(step, model);
    const head = step.kind === 'line'
        ? element('p', {}, `Line ${step.line} of ${model.lines.length}: `, element('span', { class: 'text' }, step.text))
        : element('p', {}, element('strong', {}, first));
    const facts = step.kind === 'line' ? [first, ...rest] : rest;
    panel.replaceChildren(...[
        ...verdicts,
        head,
        facts.length > 0 ? element('p', {}, facts.join(' ')) : null,
        step.untraced ? element('p', { class: 'untraced' }, `Only this run printed this line, not the traced native run: ${differs}.`) : null,
        step.kind === 'end' && !model.complete
            ? element('p', { class: 'untraced' }, `The traced native run, by contrast, ${describeEnding(step.traced)}: ${differs}.`)
            : null,
        ...reasons.map(whyParagraph)].filter((node) => node !== null));
    panel.dataset.kind = step.kind;
}
