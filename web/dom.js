// Small helpers that build the page's elements. Text goes in as text, never
// as HTML: what a trace or a run wrote is shown exactly as it is.
export function element(name, attributes = {}, ...children) {
    const node = document.createElement(name);
    for (const [key, value] of Object.entries(attributes)) {
        if (key === 'class') {
            node.className = value;
        } else if (value !== null && value !== undefined && value !== false) {
            node.setAttribute(key, value === true ? '' : String(value));
        }
    }
    node.append(...children.flat().filter((child) => child !== null && child !== undefined && child !== false));
    return node;
}

// Scrolls `pane` so that `target` lies inside it, leaving `inset` pixels on
// the left for what sticks there.
export function reveal(target, pane, inset = 0) {
    const box = pane.getBoundingClientRect();
    const place = target.getBoundingClientRect();
    if (place.top < box.top || place.bottom > box.bottom) {
        pane.scrollTop += place.top - box.top - (box.height - place.height) / 3;
    }
    if (place.left < box.left + inset || place.right > box.right) {
        pane.scrollLeft += place.left - box.left - inset - (box.width - inset - place.width) / 2;
    }
}
