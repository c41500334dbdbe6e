// The timeline of a traced run as SVG: one bar per object, in the order of
// construction, from its construction line to its destruction line. Static
// objects' bars are solid, automatic ones' hatched, temporaries' outlined:
// told apart by more than colour, and each labelled with its storage.
const svgNamespace = 'http://www.w3.org/2000/svg';

function element(name, attributes = {}, text) {
    const node = document.createElementNS(svgNamespace, name);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, value);
    }
    if (text !== undefined) {
        node.textContent = text;
    }
    return node;
}

// The objects of the lines known so far: name, storage, and the indices of
// their construction and destruction lines.
export function objectsOf(lines) {
    const objects = [];
    lines.forEach((line, index) => {
        if (!line?.object) {
            return;
        }
        const key = `${line.object} ${line.declared}`;
        if (line.event === 'construct') {
            objects.push({ key, name: line.object, storage: line.storage, from: index, to: null });
        } else if (line.event === 'destruct') {
            const object = objects.find((o) => o.key === key && o.to === null);
            if (object) {
                object.to = index;
            }
        }
    });
    return objects;
}

// lines: what is known of each output line (null where nothing is); shown:
// how many lines have been written at this step.
export function drawTimeline(lines, shown) {
    const objects = objectsOf(lines.slice(0, shown));
    const column = 34;
    const row = 30;
    const labelWidth = 250;
    const top = 40;
    const width = labelWidth + column * (lines.length + 1);
    const height = top + row * Math.max(objects.length, 1) + 20;
    const svg = element('svg', {
        viewBox: `0 0 ${width} ${height}`, role: 'img',
        'aria-label': `Timeline: ${objects.length} objects after ${shown} of ${lines.length} lines`,
    });
    const defs = element('defs');
    const hatch = element('pattern', { id: 'hatch', width: 8, height: 8, patternUnits: 'userSpaceOnUse',
                                       patternTransform: 'rotate(45)' });
    hatch.append(element('rect', { width: 8, height: 8, fill: '#f6dccb' }),
                 element('line', { x1: 0, y1: 0, x2: 0, y2: 8, stroke: 'var(--automatic)', 'stroke-width': 4 }));
    defs.append(hatch);
    svg.append(defs);

    const x = (index) => labelWidth + column * (index + 0.5);
    svg.append(element('text', { x: 8, y: 22, 'font-size': 15, fill: 'var(--muted)' }, 'output line'));
    for (let index = 0; index < lines.length; index += 1) {
        svg.append(element('text', { x: x(index), y: 22, 'font-size': 14, 'text-anchor': 'middle',
                                     'font-weight': index === shown - 1 ? 'bold' : 'normal' }, index + 1));
        svg.append(element('line', { x1: x(index), y1: 28, x2: x(index), y2: height - 10,
                                     stroke: '#e2e2e2' }));
    }
    objects.forEach((object, position) => {
        const y = top + row * position;
        const end = object.to ?? shown - 1;
        const group = element('g', { class: 'bar', 'data-object': object.name, 'data-storage': object.storage });
        group.append(element('text', { x: 8, y: y + 18, 'font-size': 15 },
                             `${object.name} (${object.storage})`));
        const fill = { static: 'var(--static)', automatic: 'url(#hatch)' }[object.storage] ?? 'none';
        group.append(element('rect', {
            x: x(object.from) - 10, y: y + 4, width: x(end) - x(object.from) + 20, height: row - 10,
            rx: 4, fill, stroke: object.storage === 'static' ? 'var(--static)' : 'var(--automatic)',
            'stroke-width': 2, 'stroke-dasharray': object.to === null ? '6 3' : 'none',
        }));
        svg.append(group);
    });
    return svg;
}
