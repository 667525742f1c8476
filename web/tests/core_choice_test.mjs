// The page runs the core built with WebAssembly SIMD where the browser has
// it, and the plain core where it has not; both show the same levels.
import test from 'node:test';
import assert from 'node:assert/strict';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture, nextFrames, previewGreys } from './harness.mjs';
import { pngBytes } from './pictures.mjs';

needSite();
const { server, browser, scratchFile } = await startSession();
const picture = scratchFile('choice.png', pngBytes(300, 200));

// Whether the page fetched the plain core (it preloads the SIMD one always).
async function fetchedPlain(page) {
  return page.evaluate(() => performance.getEntriesByType('resource')
    .some((entry) => entry.name.endsWith('/quorvane_core_plain.wasm')));
}

// A page as a browser without SIMD sees it: no module using SIMD validates.
async function openWithoutSimd() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    WebAssembly.validate = () => false;
  });
  await page.goto(server.url);
  await page.waitForSelector('body[data-state="ready"], body[data-state="failed"]');
  return page;
}

// The dithered preview of the whole picture, graded by the page's own core.
async function ditheredPreview(page) {
  if (!await page.$eval('#dithered', (box) => box.checked)) await page.click('#dithered');
  await choosePicture(page, picture);
  await page.click('#entire');
  await nextFrames(page);
  return previewGreys(page);
}

// One page at a time: a page behind another draws no frames.
test('the SIMD core where the browser runs SIMD, else the plain one, with the same levels', async () => {
  const simd = await openPage(browser, server.url);
  let shown;
  try {
    assert.equal(await simd.$eval('body', (body) => body.dataset.state), 'ready');
    assert.equal(await fetchedPlain(simd), false);
    shown = await ditheredPreview(simd);
    assert.ok(new Set(shown).size > 2, 'the preview shows greys');
  } finally {
    await simd.close();
  }
  const plain = await openWithoutSimd();
  try {
    assert.equal(await plain.$eval('body', (body) => body.dataset.state), 'ready');
    assert.equal(await fetchedPlain(plain), true);
    assert.deepEqual(await ditheredPreview(plain), shown);
  } finally {
    await plain.close();
  }
});
