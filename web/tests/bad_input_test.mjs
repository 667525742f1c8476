// Bad pictures: every file of the BMP corpus's b/ folder and a truncated
// JPEG get a message, and the page keeps working: a good picture opened
// after them is previewed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite, corpus } from './env.mjs';
import { startSession, openPage, choosePicture, nextFrames, previewGreys, drawnJpeg } from './harness.mjs';
import { bmpBytes } from './pictures.mjs';

needSite();
const { server, browser, scratchFile } = await startSession();
const good = scratchFile('good.bmp', bmpBytes(200, 150));
const errors = [];
const page = await openPage(browser, server.url, { errors });

// The page's message for the file, once it has dealt with it.
async function openAndRead(file) {
  await choosePicture(page, file);
  return page.$eval('#open-message', (m) => ({ text: m.textContent, bad: m.classList.contains('bad') }));
}

// What the page says of a file its browser cannot decode.
const undecodable = (name) => `${name} could not be opened: it is not a picture this browser can read, or it is damaged.`;
// A failed open after a good one adds that the good one is still shown.
const withoutKept = (text) => text.replace(/ Still showing good\.bmp\.$/, '');
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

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
    if (result.bad) {
      const said = withoutKept(result.text);
      const sizeRefused = new RegExp(`^${escaped(name)} is too (small|large): \\d+ x \\d+ pixels\\. `);
      if (!sizeRefused.test(said)) assert.equal(said, undecodable(name));
    }
    await assertStillWorks();
  });
}

test('a truncated JPEG gets a message and the page goes on', async () => {
  const jpeg = await drawnJpeg(page, { width: 320, height: 200, from: '#123456', to: '#fedcba', quality: 0.9 });
  const cut = scratchFile('cut.jpg', jpeg.subarray(0, Math.floor(jpeg.length / 3)));
  const result = await openAndRead(cut);
  assert.equal(result.bad, true, result.text);
  assert.equal(withoutKept(result.text), undecodable('cut.jpg'));
  await assertStillWorks();
});

test('nothing went wrong inside the page', () => {
  assert.deepEqual(errors, []);
});
