// The page in each of its languages: the browser's languages choose it, the
// language menu changes it and is remembered, the document's lang follows,
// the headings and a message of the core are in that language, and no text
// overflows its box (the help opened, and the Send dialog with its longest
// messages) nor does axe-core find anything serious, on a phone's and a wide
// screen, in light and dark mode; the language menu is a full tap target.
// One browser and one page serve every language.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { needSite, site } from './env.mjs';
import { startSession, openPage, choosePicture } from './harness.mjs';
import { bmpBytes } from './pictures.mjs';

needSite();
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const catalogs = (await import(path.join(fs.realpathSync(site), 'i18n_catalogs.js'))).default;
const { server, browser, scratchFile } = await startSession();
const picture = scratchFile('languages.bmp', bmpBytes(300, 200));

// The first heading's English text, the core's message for a name the
// calculator would not take, the page's message for the opened picture, and
// a help paragraph.
const english = {
  heading: 'Open a picture',
  invalidName: 'Invalid name',
  opened: '{name}: {width} x {height} pixels',
  runAsm: 'At the home screen press <kbd>2nd</kbd> <kbd>CATALOG</kbd>, pick <code>Asm(</code>, press <kbd>PRGM</kbd> and ' +
    'pick the program, then press <kbd>ENTER</kbd>: <code>Asm(prgmNAME</code>. On a TI-84 Plus with a recent system, ' +
    'picking it from <kbd>PRGM</kbd> puts in <code>Asm(</code> by itself. Keep 3.5 KB of RAM free besides the program.',
};
const languages = ['en', 'fr', 'de', 'nl', 'es'];
const expected = (lang, text) => (lang === 'en' ? text : catalogs[lang][text]);

const widths = [390, 1280];
// The Send dialog's longest texts: the closed chooser's advice, a driver in
// the way, and the progress.
const dialogMessages = [
  { template: 'chooserClosed' }, { template: 'stepSend', values: { percent: 100 } }, { usb: 'DRIVER_MESSAGE' },
];
const schemes = ['light', 'dark'];

// Elements holding text that is wider than their box (but for the headings
// only screen readers read, which are one pixel wide on purpose).
const overflowing = () => [...document.querySelectorAll('body *')]
  .filter((e) => e.textContent.trim() !== '' && e.clientWidth > 0 && e.scrollWidth > e.clientWidth)
  .filter((e) => !e.closest('.visually-hidden'))
  .map((e) => `${e.tagName.toLowerCase()}#${e.id} "${e.textContent.trim().slice(0, 40)}" ${e.scrollWidth}>${e.clientWidth}`);

// Opens the Send dialog with one of the page's messages (messages.js) or of
// the USB sender's, written as the page writes it.
async function showInDialog({ template, values = {}, usb }) {
  const [{ write }, { messages }, usbSend] = await Promise.all(
    [import('./i18n.js'), import('./messages.js'), import('./usb/usb_send.js')]);
  const dialog = /** @type {HTMLDialogElement} */ (document.getElementById('send-dialog'));
  if (!dialog.open) dialog.showModal();
  write(document.getElementById('send-status'), { template: usb ? usbSend[usb] : messages[template], values });
}

test('the browser\'s languages choose the page\'s', async () => {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, 'languages', { get: () => ['nl-BE', 'fr'] });
    });
    await page.goto(server.url);
    await page.waitForSelector('body[data-state="ready"]');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'nl');
    assert.equal(await page.$eval('#open-heading', (h) => h.textContent.trim()), `2 ${catalogs.nl['Open a picture']}`);
  } finally {
    await page.close();
  }
});

test('every language', async (t) => {
  const page = await openPage(browser, server.url);
  try {
    await page.addScriptTag({ content: axeSource });
    await page.select('#calculator', 'ti84plus');
    await choosePicture(page, picture);
    const names = await page.$$eval('#language option', (options) => options.map((o) => o.textContent));
    assert.deepEqual(names, ['Deutsch', 'English', 'Español', 'Français', 'Nederlands']);
    for (const lang of languages) {
      await t.test(lang, async (t2) => {
        await page.select('#language', lang);
        assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
        assert.equal(await page.evaluate(() => localStorage.getItem('quorvane-language')), lang);
        assert.equal(await page.$eval('#open-heading', (h) => h.textContent.replace(/\s+/g, ' ').trim()),
          `2 ${expected(lang, english.heading)}`);
        // A message of the core: a name the calculator would not take.
        await page.$eval('#name', (box) => { box.value = ''; });
        await page.type('#name', '9A');
        await page.click('#download');
        assert.equal(await page.$eval('#output-message', (m) => m.textContent), expected(lang, english.invalidName));
        // A message the page wrote before the change, by its template and
        // values, and a help paragraph translated whole with its keys.
        const fill = (text, values) => text.replace(/\{(\w+)\}/g, (whole, name) => String(values[name] ?? whole));
        assert.equal(await page.$eval('#open-message', (m) => m.textContent),
          fill(expected(lang, english.opened), { name: 'languages.bmp', width: 300, height: 200 }));
        assert.equal(await page.$eval('#help-section details:nth-of-type(3) p', (p) => p.innerHTML),
          expected(lang, english.runAsm));
        await page.$$eval('#help-section details', (all) => all.forEach((d) => { d.open = true; }));
        for (const width of widths) {
          for (const scheme of schemes) {
            await t2.test(`${width} wide, ${scheme}`, async () => {
              await page.setViewport({ width, height: 900 });
              await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
              assert.deepEqual(await page.evaluate(overflowing), []);
              const tooWide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
              assert.ok(tooWide <= 0, `${tooWide} pixels too wide`);
              const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
              const serious = results.violations
                .filter((v) => v.impact === 'serious' || v.impact === 'critical')
                .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
              assert.deepEqual(serious, []);
              const menu = await page.$eval('#language', (m) => m.getBoundingClientRect().toJSON());
              assert.ok(menu.width >= 44 && menu.height >= 44, `language menu ${menu.width}x${menu.height}`);
              for (const message of dialogMessages) {
                await page.evaluate(showInDialog, message);
                assert.deepEqual(await page.evaluate(overflowing), [], JSON.stringify(message));
              }
              await page.$eval('#send-dialog', (d) => d.close());
            });
          }
        }
      });
    }
    // The choice is remembered for the next visit.
    await page.select('#language', 'es');
    await page.reload();
    await page.waitForSelector('body[data-state="ready"]');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'es');
  } finally {
    await page.close();
  }
});
