// Every control has its accessible name, all of it is reached by keyboard,
// and axe-core finds nothing serious, on a wide screen and a phone's.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture } from './harness.mjs';
import { bmpBytes } from './pictures.mjs';

needSite();
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const { server, browser, scratchFile } = await startSession();
const picture = scratchFile('a11y.bmp', bmpBytes(300, 200));

const names = [
  ['Picture', 'button'], ['Stretch image', 'checkbox'], ['Entire Image', 'checkbox'],
  ['Black', 'slider'], ['Dark Grey', 'slider'], ['Grey', 'slider'], ['Light Grey', 'slider'],
  ['Default', 'button'], ['Dithered', 'checkbox'], ['Name', 'textbox'],
  ['Time', 'radio'], ['Seconds', 'slider'], ['Key', 'radio'], ['Enter', 'radio'], ['Clear', 'radio'],
  ['Calculator', 'combobox'], ['Download', 'button'], ['Send', 'button'],
];

const screens = [
  { title: 'a wide screen', width: 1280, height: 900 },
  { title: "a phone's screen", width: 390, height: 844 },
];

for (const screen of screens) {
  test(`on ${screen.title}`, async (t) => {
    const page = await openPage(browser, server.url, screen);
    try {
      await choosePicture(page, picture);
      await t.test('every control has its name', async () => {
        const tree = await page.accessibility.snapshot({ interestingOnly: false });
        const found = [];
        const walk = (node) => { found.push(`${node.role}:${node.name}`); (node.children || []).forEach(walk); };
        walk(tree);
        const missing = names.filter(([name, role]) => !found.includes(`${role}:${name}`));
        assert.deepEqual(missing, []);
      });
      await t.test('axe-core finds nothing serious', async () => {
        await page.addScriptTag({ content: axeSource });
        const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
        const serious = results.violations
          .filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        assert.deepEqual(serious, []);
      });
      await t.test('Tab reaches every control', async () => {
        const reached = new Set();
        await page.focus('#picture');
        for (let i = 0; i < 40; i += 1) {
          reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
          await page.keyboard.press('Tab');
        }
        for (const id of ['picture', 'stretch', 'entire', 'selection', 'handle tl', 'handle br', 'bar1', 'bar2', 'bar3', 'bar4', 'default', 'dithered', 'name', 'end-time', 'seconds', 'calculator', 'download', 'send'])
          assert.ok(reached.has(id), `${id} is reached by Tab`);
      });
      await t.test('nothing is wider than the screen', async () => {
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(overflow <= 0, `${overflow} pixels too wide`);
      });
    } finally {
      await page.close();
    }
  });
}
