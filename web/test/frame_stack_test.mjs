// The live frames that the browser's tracer names from, as the instrumented
// program reports them (web/browser/frame_stack.js). Where a body holds an
// instruction that instructions.js does not know, only the prologues
// report (not exact): a frame then leaves the stack only when a new frame
// starts above its base, so one that returned with no successor lingers,
// and `from` must name only where the frames agree with the engine's own
// stack. Where every function reports its entry and exits (exact), the
// exits answer the site each entry reported.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FrameStack } from '../browser/frame_stack.js';

const NAMES = new Map([[1, 'main'], [2, 'make()'], [3, 'other()'], [4, 'A::A()'], [5, 'walk(int)']]);
const MAIN = [1, 1000, 32, 0];

// Each case: the prologues' reports in order (function, base, size, first),
// the engine's functions with a prologue from A's constructor outward
// (innermost first), and the frames `from` gives: function, base and depth,
// or null where it must not name.
const CASES = [
    { what: 'a call from main', reports: [MAIN, [2, 960, 32, 0], [4, 900, 16, 940]], real: [4, 2, 1],
      frames: [[4, 900, 1], [2, 960, 1], [1, 1000, 1]] },
    { what: 'a frame that returned, replaced by the next call at its place', real: [4, 3, 1],
      reports: [MAIN, [2, 960, 32, 0], [3, 960, 32, 0], [4, 900, 16, 940]],
      frames: [[4, 900, 1], [3, 960, 1], [1, 1000, 1]] },
    { what: 'a frame that returned, popped by a deeper frame that starts above its base', real: [4, 1],
      reports: [MAIN, [2, 960, 8, 0], [4, 950, 16, 990]], frames: [[4, 950, 1], [1, 1000, 1]] },
    { what: 'a frame that returned with no successor, lingering below the next', real: [4, 1],
      reports: [MAIN, [2, 960, 32, 0], [4, 900, 16, 990]], frames: null },
    { what: 'a frame the engine shows that did not report', real: [4, 5, 1],
      reports: [MAIN, [4, 900, 16, 990]], frames: null },
    { what: 'a recursion, each call its depth', real: [4, 5, 5, 1],
      reports: [MAIN, [5, 960, 32, 0], [5, 920, 32, 0], [4, 880, 16, 900]],
      frames: [[4, 880, 1], [5, 920, 2], [5, 960, 1], [1, 1000, 1]] },
];

test('from the prologues alone, the frames are named only where the engine\'s stack shows the same', () => {
    for (const { what, reports, real, frames } of CASES) {
        const stack = new FrameStack(false, NAMES);
        reports.forEach((report) => stack.frame(...report));
        const chain = stack.from(4, real);
        assert.deepEqual(chain && chain.map((frame) => [frame.index, frame.base, frame.depth]), frames, what);
        if (chain) {
            assert.equal(chain[0].first, reports.at(-1)[3], `${what}: A's this`);
            assert.deepEqual(chain.map((frame) => frame.name), frames.map(([index]) => NAMES.get(index)), what);
        }
    }
});

test('with every entry and exit reported, an exit answers its entry\'s site, and a wrong exit breaks the stack', () => {
    const stack = new FrameStack(true, NAMES);
    stack.enter(1, -1);
    stack.frame(...MAIN);
    stack.enter(2, 77);
    stack.enter(4, 91);
    stack.frame(4, 900, 16, 940);
    assert.deepEqual(stack.from(4, null).map((frame) => [frame.index, frame.base]), [[4, 900], [1, 1000]],
        'a frame with no prologue is no frame to name from');
    assert.equal(stack.leave(4), 91);
    assert.equal(stack.leave(2), 77);
    assert.equal(stack.broken, false);
    assert.equal(stack.leave(3), -1);
    assert.equal(stack.broken, true);
    assert.equal(stack.from(1, null), null, 'a broken stack names nothing');
});

test('the frames grow past their first arrays', () => {
    const stack = new FrameStack(true, NAMES);
    for (let call = 0; call < 1000; call += 1) {
        stack.enter(5, call);
        stack.frame(5, 100_000 - 32 * call, 32, call);
    }
    assert.equal(stack.from(5, null).length, 1000);
    assert.equal(stack.leave(5), 999);
    assert.equal(stack.innermost(5).first, 998);
});
