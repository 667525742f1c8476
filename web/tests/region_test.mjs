// The region's rules through the page's binding: every drag of the core's
// table (tests/calcfile/region_drags.txt), which the core's own tests run
// through the rules the selection window calls, gives the same region here.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite } from './env.mjs';
import { startSession, openPage } from './harness.mjs';

needSite();

const { server, browser } = await startSession();
const tableFile = path.resolve(import.meta.dirname, '../../tests/calcfile/region_drags.txt');

// The table's rows: [line, picture width, height, from, what, x, y, stretch, expected].
function readDrags() {
  return fs.readFileSync(tableFile, 'utf8').split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => {
      const w = line.trim().split(/\s+/);
      const n = (i) => Number(w[i]);
      return {
        line,
        width: n(0),
        height: n(1),
        from: { x: n(2), y: n(3), width: n(4), height: n(5) },
        what: w[6],
        x: n(7),
        y: n(8),
        stretch: w[9] === 'stretch',
        expected: w.slice(10).join(' '),
      };
    });
}

test('the page\'s binding gives every drag of the core\'s table the same region', async () => {
  const drags = readDrags();
  assert.ok(drags.length >= 20, `rows of ${tableFile}`);
  const page = await openPage(browser, server.url);
  try {
    const results = await page.evaluate(async (rows) => {
      const { default: createQuorvaneCore } = await import('./quorvane_core.mjs');
      const core = await createQuorvaneCore();
      const show = (r) => (r === null ? 'refused' : `${r.x} ${r.y} ${r.width} ${r.height}`);
      return rows.map((d) => show(d.what === 'move'
        ? core.moveDrag(d.from, d.x, d.y, d.width, d.height)
        : core.cornerDrag(d.from, d.what, d.x, d.y, d.stretch, d.width, d.height)));
    }, drags);
    drags.forEach((d, i) => assert.equal(results[i], d.expected, d.line));
  } finally {
    await page.close();
  }
});
