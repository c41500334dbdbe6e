// The output pane: the run's lines, numbered once, each write call a group
// of the lines it carried; the lines still to come are not shown.
import { element } from './dom.js';

export class OutputView {
    constructor(pane) {
        this.pane = pane;
    }

    render(model) {
        const groups = [];
        for (const line of model.lines) {
            if (groups.at(-1)?.write !== line.write) {
                groups.push({ write: line.write, lines: [] });
            }
            groups.at(-1).lines.push(line);
        }
        this.pane.replaceChildren(...groups.map((group) => element('div',
            { class: 'write', role: 'group', 'aria-label': `write call ${group.write}`, 'data-write': group.write },
            group.lines.map((line) => element('p', { class: 'output-line', 'data-line': line.number },
                element('span', { class: 'number' }, String(line.number)),
                element('span', { class: 'text' }, line.text))))));
        this.model = model;
    }

    // Shows the lines written up to `step`, the last of them current.
    show(step) {
        const written = step.index === this.model.steps.length - 1 ? Infinity
            : Math.max(0, ...this.model.steps.slice(0, step.index + 1).map((each) => each.line ?? 0));
        let current = null;
        for (const node of this.pane.querySelectorAll('.output-line')) {
            const number = Number(node.dataset.line);
            node.hidden = number > written;
            if (number === step.line) {
                node.setAttribute('aria-current', 'step');
                current = node;
            } else {
                node.removeAttribute('aria-current');
            }
        }
        for (const group of this.pane.children) {
            group.hidden = [...group.children].every((node) => node.hidden);
        }
        return current;
    }
}
