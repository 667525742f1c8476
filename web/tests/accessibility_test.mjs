// Every control has its accessible name, all of it is reached by keyboard,
// axe-core finds nothing serious and no text overflows its box, on a wide
// screen and a phone's, in light and dark mode; on the phone every tap
// target is at least 44x44 CSS pixels.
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
  { title: 'a wide screen', width: 1280, height: 800 },
  { title: "a phone's screen", width: 390, height: 844, isMobile: true, hasTouch: true },
];

// The elements whose text does not fit their box.
function overflowing() {
  return [...document.querySelectorAll('body *')]
    .filter((e) => e.offsetParent !== null && [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()))
    .filter((e) => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
    .filter((e) => getComputedStyle(e).display !== 'inline' && !e.classList.contains('visually-hidden'))
    .map((e) => `${e.tagName.toLowerCase()}#${e.id}.${e.className}: ${e.scrollWidth}x${e.scrollHeight} in ${e.clientWidth}x${e.clientHeight}`);
}

// The visible controls smaller than 44x44; a box or a round button counts by
// its label, which takes the tap.
function smallTargets() {
  const targets = document.querySelectorAll('button, select, input, summary, a[href], [tabindex="0"]');
  return [...targets]
    .map((e) => (e.matches('input[type="checkbox"], input[type="radio"]') ? e.closest('label') : e))
    .filter((e) => e && e.offsetParent !== null)
    .map((e) => ({ e, box: e.getBoundingClientRect() }))
    .filter(({ box }) => box.width < 44 || box.height < 44)
    .map(({ e, box }) => `${e.tagName.toLowerCase()}#${e.id}.${e.className}: ${box.width}x${box.height}`);
}

for (const screen of screens) {
  for (const scheme of ['light', 'dark']) {
    test(`on ${screen.title}, ${scheme}`, async (t) => {
      const page = await openPage(browser, server.url, screen);
      try {
        await page.setViewport(screen);
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await page.select('#calculator', 'ti84plus');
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
        await t.test('no text overflows its box', async () => {
          assert.deepEqual(await page.evaluate(overflowing), []);
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          assert.ok(overflow <= 0, `${overflow} pixels too wide`);
        });
        await t.test('the focus ring has at least 3:1 against the page and the cards', async () => {
          const ratios = await page.evaluate(() => {
            const rgb = (colour) => {
              const probe = document.createElement('div');
              probe.style.color = colour;
              document.body.append(probe);
              const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
              probe.remove();
              return [r, g, b];
            };
            const light = (colour) => {
              const [r, g, b] = rgb(colour).map((v) => { const c = v / 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; });
              return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            const root = getComputedStyle(document.documentElement);
            const ring = light(root.getPropertyValue('--focus'));
            return ['--paper', '--card', '--field'].map((name) => {
              const other = light(root.getPropertyValue(name));
              return [name, (Math.max(ring, other) + 0.05) / (Math.min(ring, other) + 0.05)];
            });
          });
          for (const [name, ratio] of ratios) assert.ok(ratio >= 3, `${name}: ${ratio.toFixed(2)}:1`);
          const ring = await page.evaluate(() => {
            const button = document.getElementById('download');
            button.focus({ focusVisible: true });
            return getComputedStyle(button).outlineWidth;
          });
          assert.equal(ring, '3px');
        });
        if (screen.hasTouch) {
          await t.test('every tap target is at least 44x44', async () => {
            assert.deepEqual(await page.evaluate(smallTargets), []);
          });
        }
        if (scheme === 'light') {
          await t.test('Tab reaches every control', async () => {
            const reached = new Set();
            await page.focus('#calculator');
            for (let i = 0; i < 50; i += 1) {
              reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
              await page.keyboard.press('Tab');
            }
            for (const id of ['calculator', 'picture', 'stretch', 'entire', 'selection', 'handle tl', 'handle br', 'bar1', 'bar2', 'bar3', 'bar4', 'default', 'dithered', 'name', 'end-time', 'seconds', 'download', 'send'])
              assert.ok(reached.has(id), `${id} is reached by Tab`);
          });
        }
      } finally {
        await page.close();
      }
    });
  }
}

test('a page without JavaScript says it needs it', async () => {
  const page = await browser.newPage();
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url);
    const text = await page.$eval('body', (b) => b.innerText);
    assert.match(text, /This page needs JavaScript/);
  } finally {
    await page.close();
  }
});
