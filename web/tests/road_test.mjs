// The user's road in a real browser: a picture opened through the file
// chooser, the region moved and resized by keys, the bars and Dithered set;
// the preview must show the core's levels and Download must give the bytes
// of quorvane-convert for the same picture, region, greys, settings and seed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite, converter } from './env.mjs';
import { startSession, openPage, choosePicture, nextFrames, press, regionOf, previewGreys, allowDownloads, waitForFile } from './harness.mjs';
import { bmpBytes, pngBytes, pngGreys } from './pictures.mjs';
import { convert } from './convert.mjs';

needSite();
if (!converter || !fs.existsSync(converter)) {
  console.log(`skipped: no quorvane-convert (QUORVANE_CONVERT=${converter || 'unset'})`);
  process.exit(77);
}

const { folder, server, browser, scratchFile } = await startSession();
const downloads = path.join(folder, 'downloads');
fs.mkdirSync(downloads);
const pictures = {
  bmp: scratchFile('pattern.bmp', bmpBytes(321, 207)),
  png: scratchFile('pattern.png', pngBytes(700, 550)),
  small: scratchFile('small.bmp', bmpBytes(96, 64)),
};

await allowDownloads(browser, downloads);

// Moves the region by keys: the frame right and down, then the bottom-right
// corner in (the shape kept), unless the whole picture is used.
async function setRegion(page, { entire, stretch }) {
  if (entire) {
    await page.click('#entire');
    return 'entire';
  }
  if (stretch) await page.click('#stretch');
  await press(page, '.handle.br', 'ArrowLeft', 7);
  if (stretch) await press(page, '.handle.br', 'ArrowUp', 5);
  await press(page, '#selection', 'ArrowRight', 3);
  await press(page, '#selection', 'ArrowDown', 2);
  await press(page, '.handle.tl', 'ArrowRight', 2);
  return regionOf(page);
}

// Starts from the settings of a first visit.
async function forget(page) {
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForSelector('body[data-state="ready"]');
}

async function setBars(page, moves) {
  for (const [bar, key, count] of moves) await press(page, `#bar${bar}`, key, count);
  return page.$$eval('.bars input', (bars) => bars.map((bar) => Number(bar.value)));
}

async function setSettings(page, { name, key, calculator, seconds }) {
  await page.click('#name', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type('#name', name);
  await page.select('#calculator', calculator);
  if (key) {
    await page.click('#end-key');
    await page.click(key === 'enter' ? '#key-enter' : '#key-clear');
  } else {
    await page.click('#end-time');
    await press(page, '#seconds', 'Home');
    await press(page, '#seconds', 'ArrowRight', seconds);
  }
}

const cases = [
  { title: 'TI-83, bands, BMP, region by keys', picture: 'bmp', calculator: 'ti83', dithered: false, region: {}, bars: [[1, 'ArrowRight', 20], [3, 'ArrowLeft', 15]], name: 'cat', seconds: 13 },
  { title: 'TI-83, dithered, PNG, entire', picture: 'png', calculator: 'ti83', dithered: true, region: { entire: true }, bars: [[2, 'ArrowRight', 12]], name: 'DITHER7', key: 'enter' },
  { title: 'TI-84 Plus, bands, PNG, stretched region', picture: 'png', calculator: 'ti83plus', dithered: false, region: { stretch: true }, bars: [[4, 'ArrowLeft', 30]], name: 'B2', key: 'clear' },
  { title: 'TI-84 Plus, dithered, BMP, region by keys', picture: 'bmp', calculator: 'ti83plus', dithered: true, region: {}, bars: [[1, 'ArrowLeft', 9], [4, 'ArrowRight', 4]], name: 'Z', seconds: 0 },
  { title: 'TI-84 Plus, bands, 96x64, entire', picture: 'small', calculator: 'ti83plus', dithered: false, region: { entire: true }, bars: [], name: 'SMALL', seconds: 60 },
  // A browser without workers, or without OffscreenCanvas: the page opens,
  // samples and grades on its own thread.
  { title: 'TI-83, dithered, PNG, region by keys, no Worker', picture: 'png', calculator: 'ti83', dithered: true, region: {}, bars: [[2, 'ArrowLeft', 6]], name: 'NOWORK', seconds: 5, without: 'Worker' },
  { title: 'TI-84 Plus, bands, BMP, entire, no OffscreenCanvas', picture: 'bmp', calculator: 'ti83plus', dithered: false, region: { entire: true }, bars: [[3, 'ArrowRight', 8]], name: 'NOCANVAS', key: 'enter', without: 'OffscreenCanvas' },
];

for (const c of cases) {
  test(c.title, async () => {
    const errors = [];
    const page = await openPage(browser, `${server.url}?seed=7`, { errors, without: c.without });
    try {
      await forget(page);
      await choosePicture(page, pictures[c.picture]);
      // The grading worker opened the picture, unless the browser has none.
      assert.equal(await page.evaluate(() => window.quorvane.inWorker), !c.without, 'opened in the worker');
      const region = await setRegion(page, c.region);
      const thresholds = await setBars(page, c.bars);
      if (c.dithered) await page.click('#dithered');
      await setSettings(page, c);
      await nextFrames(page);

      const expected = convert(pictures[c.picture], folder, {
        region, thresholds, dithered: c.dithered, name: c.name.toUpperCase(), seconds: c.seconds, key: c.key, calculator: c.calculator, seed: 7,
      });
      // The preview: each of its pixels is a 2x2 square of the converter's.
      const shown = await previewGreys(page);
      const png = pngGreys(expected.preview);
      const wanted = shown.map((_, i) => png.greys[2 * Math.floor(i / 96) * png.width + 2 * (i % 96)]);
      assert.deepEqual(shown, wanted, 'preview differs from the core levels');

      const extension = c.calculator === 'ti83' ? '83p' : '8xp';
      const file = path.join(downloads, `${c.name.toUpperCase()}.${extension}`);
      fs.rmSync(file, { force: true });
      await page.click('#download');
      const bytes = await waitForFile(file);
      assert.equal(bytes.length, expected.bytes.length);
      assert.ok(bytes.equals(expected.bytes), 'downloaded bytes differ from quorvane-convert');
      assert.match(await page.$eval('#output-message', (m) => m.textContent), new RegExp(`Saved ${c.name.toUpperCase()}\\.${extension}`));
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
}

// The pattern opened whole and dithered, the grading worker running and
// answering no earlier request.
async function openDitheredAtRest(page) {
  await choosePicture(page, pictures.png);
  await page.click('#entire');
  if (!await page.$eval('#dithered', (box) => box.checked)) await page.click('#dithered');
  await page.waitForFunction(() => window.quorvane.grader.available && !window.quorvane.grader.busy);
}

test('a dragged bar shows the dithered draft, and the refined levels once let go', async () => {
  const page = await openPage(browser, server.url);
  try {
    await openDitheredAtRest(page);
    const shown = await page.evaluate(async () => {
      const q = window.quorvane;
      const paints = [];
      let painted = () => {};
      const paint = q.preview.paint.bind(q.preview);
      q.preview.paint = (levels, rgba) => {
        paint(levels, rgba);
        paints.push(Array.from(levels));
        painted();
      };
      const paintsUpTo = (count) => new Promise((resolve) => {
        painted = () => { if (paints.length >= count) resolve(); };
        painted();
      });
      const bar = document.getElementById('bar2');
      bar.value = '333';
      bar.dispatchEvent(new Event('input'));
      // Painted before the move's handler returns: in the frame it came in.
      const paintedAtOnce = paints.length;
      await paintsUpTo(1);
      const moving = paints[0];
      bar.dispatchEvent(new Event('change'));
      await paintsUpTo(3);
      q.preview.paint = paint;
      const [t1, t2, t3, t4] = q.thresholds;
      return {
        paintedAtOnce,
        moving,
        letGo: paints[2],
        draft: Array.from(q.core.gradeDraft(t1, t2, t3, t4)),
        refined: Array.from(q.core.grade(t1, t2, t3, t4, true)),
      };
    });
    assert.equal(shown.paintedAtOnce, 1, 'a move is painted at once, on the page');
    assert.notDeepEqual(shown.draft, shown.refined, 'the picture refines');
    assert.deepEqual(shown.moving, shown.draft, 'while the bar moves: the draft');
    assert.deepEqual(shown.letGo, shown.refined, 'the bar let go: refined');
  } finally {
    await page.close();
  }
});

test('a refinement overtaken by a move is not painted over it', async () => {
  const page = await openPage(browser, server.url);
  try {
    await openDitheredAtRest(page);
    const shown = await page.evaluate(async () => {
      const q = window.quorvane;
      const bar = document.getElementById('bar2');
      // Let go at 333, then moved on to 400 before the worker answers.
      bar.value = '333';
      bar.dispatchEvent(new Event('change'));
      bar.value = '400';
      bar.dispatchEvent(new Event('input'));
      const levels = () => Array.from(q.preview.context.getImageData(0, 0, 96, 64).data);
      const afterMove = levels();
      while (q.grader.busy) await new Promise((resolve) => setTimeout(resolve, 10));
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { afterMove, settled: levels() };
    });
    assert.deepEqual(shown.settled, shown.afterMove, 'the draft at 400 stays');
  } finally {
    await page.close();
  }
});

test('a file made the moment the region moves is made of the moved region', async () => {
  const page = await openPage(browser, `${server.url}?seed=7`);
  try {
    await page.select('#calculator', 'ti83');
    await choosePicture(page, pictures.png);
    const files = await page.evaluate(async () => {
      const q = window.quorvane;
      const made = [];
      const makeProgram = q.output.makeProgram;
      q.output.makeProgram = (request) => {
        const result = makeProgram(request);
        made.push(Array.from(result.bytes ?? []));
        return result;
      };
      await q.output.download();
      // Moved down by a key, and made before the new region's sample is back.
      const frame = document.getElementById('selection');
      frame.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', shiftKey: true, bubbles: true }));
      await q.output.download();
      await q.sampling;
      await q.output.download();
      return made;
    });
    assert.equal(files.length, 3);
    assert.notDeepEqual(files[1], files[0], 'the region moved');
    assert.deepEqual(files[1], files[2], 'made of the moved region');
  } finally {
    await page.close();
  }
});

test('a name the calculator cannot take gets the core message and no file', async () => {
  const page = await openPage(browser, `${server.url}?seed=7`);
  try {
    await page.select('#calculator', 'ti83');
    await choosePicture(page, pictures.small);
    for (const bad of ['', '9LIVES']) {
      await page.click('#name', { clickCount: 3 });
      await page.keyboard.press('Backspace');
      if (bad) await page.type('#name', bad);
      await page.click('#download');
      assert.equal(await page.$eval('#output-message', (m) => m.textContent), 'Invalid name');
      assert.equal(await page.$eval('#name', (n) => n.getAttribute('aria-invalid')), 'true');
    }
  } finally {
    await page.close();
  }
});

test('settings are remembered in the browser', async () => {
  const page = await openPage(browser, server.url);
  try {
    await setSettings(page, { name: 'KEEP', key: 'clear', calculator: 'ti83plus' });
    await page.reload();
    await page.waitForSelector('body[data-state="ready"]');
    assert.equal(await page.$eval('#name', (n) => n.value), 'KEEP');
    assert.equal(await page.$eval('#calculator', (s) => s.value), 'ti83plus');
    assert.equal(await page.$eval('#key-clear', (r) => r.checked), true);
    assert.equal(await page.$eval('#end-key', (r) => r.checked), true);
  } finally {
    await page.evaluate(() => localStorage.clear());
    await page.close();
  }
});

test('the region follows the mouse and a finger, keeps the screen\'s shape, and a move out of the picture is refused', async () => {
  const page = await openPage(browser, server.url);
  try {
    await choosePicture(page, pictures.bmp);
    const before = await regionOf(page);
    // The bottom-right corner dragged in and up by mouse: the shape is kept.
    const corner = await (await page.$('.handle.br')).boundingBox();
    await page.mouse.move(corner.x + corner.width / 2, corner.y + corner.height / 2);
    await page.mouse.down();
    await page.mouse.move(corner.x - 60, corner.y - 10, { steps: 5 });
    await page.mouse.up();
    const resized = await regionOf(page);
    assert.ok(resized[2] < before[2], 'narrower');
    assert.equal(resized[3], Math.floor((resized[2] * 64) / 96), 'of the screen\'s shape');
    // The frame dragged a little to the right by a finger, then far to the
    // left: the first move is taken, the second would leave the picture and
    // is refused whole, as in the selection window.
    const frame = await (await page.$('#selection')).boundingBox();
    const session = await page.target().createCDPSession();
    const touch = (type, x, y) => session.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    const cx = frame.x + frame.width / 2;
    const cy = frame.y + frame.height / 2;
    await touch('touchStart', cx, cy);
    for (let dx = 5; dx <= 20; dx += 5) await touch('touchMove', cx + dx, cy);
    await touch('touchEnd');
    const moved = await regionOf(page);
    assert.ok(moved[0] > resized[0], 'moved right');
    assert.deepEqual([moved[1], moved[2], moved[3]], [resized[1], resized[2], resized[3]], 'same size');
    await touch('touchStart', cx + 20, cy);
    for (let dx = 20; dx <= 800; dx += 20) await touch('touchMove', cx + 20 - dx, cy);
    await touch('touchEnd');
    assert.deepEqual(await regionOf(page), moved, 'a move out of the picture is refused');
  } finally {
    await page.close();
  }
});

test('a dropped or pasted picture opens as a chosen one does', async () => {
  const page = await openPage(browser, server.url);
  try {
    const bytes = Array.from(fs.readFileSync(pictures.small));
    for (const how of ['drop', 'paste']) {
      await page.evaluate(() => { document.getElementById('open-message').textContent = ''; });
      await page.evaluate((how, bytes) => {
        const file = new File([new Uint8Array(bytes)], 'given.bmp', { type: 'image/bmp' });
        const data = new DataTransfer();
        data.items.add(file);
        const event = how === 'drop'
          ? new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true })
          : new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
      }, how, bytes);
      // Opened, or refused: no longer opening.
      await page.waitForFunction(() => !/^(|Opening .*)$/.test(document.getElementById('open-message').textContent));
      assert.match(await page.$eval('#open-message', (m) => m.textContent), /96 x 64 pixels/, how);
    }
  } finally {
    await page.close();
  }
});
