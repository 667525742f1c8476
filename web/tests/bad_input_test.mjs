// Bad pictures: every file of the BMP corpus's b/ folder and a truncated
// JPEG get a message, and the page keeps working: a good picture opened
// after them is previewed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite, corpus } from './env.mjs';
import { serve, launch, openPage, choosePicture, nextFrames, previewGreys } from './harness.mjs';
import { bmpBytes, scratchFolder } from './pictures.mjs';

needSite();
const folder = scratchFolder();
const good = path.join(folder, 'good.bmp');
fs.writeFileSync(good, bmpBytes(200, 150));
const server = await serve(fs.realpathSync(process.env.QUORVANE_SITE));
const browser = await launch();
const errors = [];
const page = await openPage(browser, server.url, { errors });

// The page's message for the file, once it has dealt with it.
async function openAndRead(file) {
  await choosePicture(page, file);
  return page.$eval('#open-message', (m) => ({ text: m.textContent, bad: m.classList.contains('bad') }));
}

async function assertStillWorks() {
  const opened = await openAndRead(good);
  assert.equal(opened.bad, false, opened.text);
  await nextFrames(page);
  const greys = await previewGreys(page);
  assert.ok(new Set(greys).size > 1, 'the good picture is previewed');
}

const badFolder = path.join(corpus, 'b');
const badFiles = fs.existsSync(badFolder) ? fs.readdirSync(badFolder).sort() : [];
if (badFiles.length === 0) console.log(`skipped the corpus cases: no ${badFolder} (set QUORVANE_BMP_CORPUS)`);

for (const name of badFiles) {
  test(`b/${name} gets a message and the page goes on`, async () => {
    const result = await openAndRead(path.join(badFolder, name));
    // The browser's decoder takes some damaged files whole; those open as
    // pictures and say their size.
    assert.notEqual(result.text, '', 'a message');
    if (result.bad) assert.match(result.text, new RegExp(`^${name.replace('.', '\\.')} could not be opened`));
    await assertStillWorks();
  });
}

test('a truncated JPEG gets a message and the page goes on', async () => {
  const jpeg = await page.evaluate(async () => {
    const canvas = new OffscreenCanvas(320, 200);
    const context = canvas.getContext('2d');
    const gradient = context.createLinearGradient(0, 0, 320, 200);
    gradient.addColorStop(0, '#123456');
    gradient.addColorStop(1, '#fedcba');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 320, 200);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  const file = path.join(folder, 'cut.jpg');
  fs.writeFileSync(file, Buffer.from(jpeg.slice(0, Math.floor(jpeg.length / 3))));
  const result = await openAndRead(file);
  assert.equal(result.bad, true, result.text);
  assert.match(result.text, /^cut\.jpg could not be opened/);
  await assertStillWorks();
});

test('nothing went wrong inside the page', () => {
  assert.deepEqual(errors.filter((e) => !/status of 404/.test(e)), []);
});

test.after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(folder, { recursive: true, force: true });
});
