// The page on a phone (390x844, touch) with a portrait photo: the region's
// frame and the live preview are on the screen together, also while a bar
// moves, with Download and Send beside the preview; the empty picture area
// opens the chooser when tapped; the hints speak of tapping; a swipe outside
// the frame scrolls the page; a corner moves by the finger's movement.
import test from 'node:test';
import assert from 'node:assert/strict';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture, regionOf, drawnJpeg } from './harness.mjs';

needSite();
const { server, browser, scratchFile } = await startSession();
const phone = { width: 390, height: 844, isMobile: true, hasTouch: true };

async function phonePage() {
  const page = await openPage(browser, server.url, phone);
  await page.setViewport(phone);
  return page;
}

const page = await phonePage();
await page.select('#calculator', 'ti84plus');
const portrait = scratchFile('portrait.jpg', await drawnJpeg(page, { width: 1500, height: 2000, from: '#203040', to: '#f0e0c0', quality: 0.9, spots: 400 }));
await choosePicture(page, portrait);

// The box of each selector, in the viewport's pixels.
const boxes = (selectors) => page.evaluate((selectors) => selectors.map((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
}), selectors);
const inView = (box) => box.top >= 0 && box.bottom <= phone.height && box.left >= 0 && box.right <= phone.width;
const apart = (a, b) => a.bottom <= b.top || b.bottom <= a.top;

const cdp = await page.target().createCDPSession();
const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });

test('the frame, the preview and Download and Send are on the screen together', async () => {
  await page.evaluate(() => document.getElementById('stage').scrollIntoView({ block: 'end' }));
  const [frame, preview, download, send] = await boxes(['#selection', '#preview', '#download', '#send']);
  for (const [name, box] of Object.entries({ frame, preview, download, send })) assert.ok(inView(box), `${name} in view: ${JSON.stringify(box)}`);
  assert.ok(apart(frame, preview), 'the preview does not cover the frame');
});

test('the preview stays on the screen while a bar moves', async () => {
  for (const bar of ['#bar1', '#bar4']) {
    await page.evaluate((bar) => document.querySelector(bar).scrollIntoView({ block: 'end' }), bar);
    const [slider, preview, download] = await boxes([bar, '#preview', '#download']);
    assert.ok(inView(slider) && inView(preview) && inView(download), bar);
    assert.ok(apart(slider, preview), 'the preview does not cover the bar');
  }
});

test('a corner moves by the finger\'s movement, not to the finger', async () => {
  await page.evaluate(() => document.getElementById('stage').scrollIntoView({ block: 'end' }));
  const before = await regionOf(page);
  const handle = await (await page.$('.handle.br')).boundingBox();
  const x = handle.x + handle.width / 2;
  const y = handle.y + handle.height / 2;
  // Grabbed off the corner's point and let go: nothing changes.
  await touch('touchStart', x, y);
  await touch('touchMove', x + 1, y);
  await touch('touchMove', x, y);
  await touch('touchEnd');
  assert.deepEqual(await regionOf(page), before, 'grabbing alone moves nothing');
  // Moved 60 pixels left: the frame narrows by that much of the picture.
  const stage = await (await page.$('#stage')).boundingBox();
  await touch('touchStart', x, y);
  for (let dx = 10; dx <= 60; dx += 10) await touch('touchMove', x - dx, y);
  await touch('touchEnd');
  const after = await regionOf(page);
  const expected = before[2] - (60 * 1500) / stage.width;
  assert.ok(Math.abs(after[2] - expected) <= 3, `width ${after[2]}, expected about ${expected}`);
});

test('a swipe on the picture outside the frame scrolls the page', async () => {
  await page.evaluate(() => document.getElementById('stage').scrollIntoView({ block: 'end' }));
  const [stage, frame] = await boxes(['#stage', '#selection']);
  assert.ok(frame.top - stage.top > 60, 'room above the frame');
  const scrolled = await page.evaluate(() => window.scrollY);
  // Down from just above the frame: the page scrolls back up.
  const x = (stage.left + stage.right) / 2;
  const y = frame.top - 20;
  await touch('touchStart', x, y);
  for (let dy = 10; dy <= 150; dy += 10) await touch('touchMove', x, y + dy);
  await touch('touchEnd');
  await page.waitForFunction((from) => window.scrollY < from - 50, {}, scrolled);
});

test('on a touch screen the hints speak of tapping, and a tap on the empty picture area opens the chooser', async () => {
  const fresh = await phonePage();
  try {
    const shown = await fresh.$eval('#open-hint', (hint) => hint.innerText);
    assert.match(shown, /tap/);
    assert.doesNotMatch(shown, /Ctrl\+V|drop/);
    const [chooser] = await Promise.all([fresh.waitForFileChooser({ timeout: 5000 }), fresh.tap('#stage')]);
    assert.ok(chooser);
    await chooser.cancel();
  } finally {
    await fresh.close();
  }
});
