// A first visit and the opening of pictures: the calculator is asked and
// remembered, opening shows at once that it is busy, a picture that cannot
// be opened leaves nothing of an unseen picture to download, a picture given
// before the core has loaded opens once it has, photographs open dithered
// and drawings in bands (the user's own choice wins), and a HEIC photo opens.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture, allowDownloads, waitForFile, drawnJpeg, press, previewGreys } from './harness.mjs';
import { bmpBytes, pngBytes } from './pictures.mjs';

needSite();
const { folder, server, browser, scratchFile } = await startSession();
await allowDownloads(browser, folder);
const pictures = {
  good: scratchFile('good.bmp', bmpBytes(200, 150)),
  drawing: scratchFile('drawing.png', pngBytes(300, 200)),
  tiny: scratchFile('tiny.png', pngBytes(95, 64)),
  broken: scratchFile('broken.png', pngBytes(300, 200).subarray(0, 80)),
};

// A page of a first visit: nothing remembered.
async function freshPage(options) {
  const page = await openPage(browser, server.url, options);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForSelector('body[data-state="ready"]');
  return page;
}

const openMessage = (page) => page.$eval('#open-message', (m) => ({ text: m.textContent, bad: m.classList.contains('bad') }));
const outputMessage = (page) => page.$eval('#output-message', (m) => m.textContent);

test('a first visit makes no program until the calculator is chosen, and remembers the choice', async () => {
  const page = await freshPage();
  try {
    assert.equal(await page.$eval('#calculator', (s) => s.value), '');
    await choosePicture(page, pictures.good);
    await page.click('#download');
    assert.match(await outputMessage(page), /First choose your calculator/);
    await page.select('#calculator', 'ti84plus');
    await page.click('#download');
    assert.ok((await waitForFile(path.join(folder, 'ZPICTURE.8xp'))).length > 0);
    await page.reload();
    await page.waitForSelector('body[data-state="ready"]');
    assert.equal(await page.$eval('#calculator', (s) => s.value), 'ti84plus');
    assert.equal(await page.$eval('#calculator', (s) => s.selectedOptions[0].textContent), 'TI-84 Plus or Silver Edition');
  } finally {
    await page.evaluate(() => localStorage.clear());
    await page.close();
  }
});

test('opening shows that it is busy in the same moment the file is chosen', async () => {
  const page = await freshPage();
  try {
    // Listens after the page's own listener: what it sees is shown at once,
    // before any decoding.
    await page.evaluate(() => {
      document.addEventListener('change', () => {
        window.seenAtOnce = {
          busy: !document.getElementById('open-busy').hidden,
          state: document.body.dataset.state,
          text: document.getElementById('open-message').textContent,
        };
      });
    });
    await choosePicture(page, pictures.good);
    assert.deepEqual(await page.evaluate(() => window.seenAtOnce), { busy: true, state: 'opening', text: 'Opening good.bmp...' });
    assert.equal(await page.$eval('#open-busy', (b) => b.hidden), true, 'not busy once open');
    assert.equal(await page.$eval('#picture', (i) => i.files[0]?.name), 'good.bmp', 'the chooser names the open file');
  } finally {
    await page.close();
  }
});

test('a bad file after a good one: the good one stays shown, named and said', async () => {
  const page = await freshPage();
  try {
    await page.select('#calculator', 'ti83');
    await choosePicture(page, pictures.good);
    const goodPreview = await previewGreys(page);
    const refused = {
      broken: 'broken.png could not be opened: it is not a picture this browser can read, or it is damaged.',
      tiny: "tiny.png is too small: 95 x 64 pixels. A picture needs at least 96 x 64, the calculator's screen.",
    };
    for (const bad of ['broken', 'tiny']) {
      await choosePicture(page, pictures[bad]);
      const message = await openMessage(page);
      assert.equal(message.bad, true);
      assert.equal(message.text, `${refused[bad]} Still showing good.bmp.`);
      assert.equal(await page.$eval('#picture', (i) => i.files[0]?.name), 'good.bmp');
      assert.equal(await page.$eval('#stage', (s) => s.classList.contains('empty') || s.classList.contains('busy')), false);
      assert.deepEqual(await previewGreys(page), goodPreview, 'the preview still shows good.bmp');
    }
    // The good picture is still the one whose regions are sampled: moved
    // and back, the region gives the same preview.
    await press(page, '#selection', 'ArrowDown', 3);
    await press(page, '#selection', 'ArrowUp', 3);
    await page.waitForFunction(() => /^Region: /.test(document.getElementById('region-size').textContent));
    await page.evaluate(() => window.quorvane.sampling);
    assert.deepEqual(await previewGreys(page), goodPreview, 'sampled from good.bmp');
  } finally {
    await page.close();
  }
});

test('an older picture drawn as a newer one is refused: the shown one is still the one sampled', async () => {
  const page = await freshPage();
  try {
    await choosePicture(page, pictures.good);
    const goodPreview = await previewGreys(page);
    const bytes = (file) => fs.readFileSync(file).toString('base64');
    await page.evaluate(async (drawing, broken) => {
      const q = window.quorvane;
      const blob = (base64) => new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]);
      // The drawing is drawn where the picture is held, and the broken file
      // is given just before the page would show the drawing.
      const openPicture = q.grader.openPicture.bind(q.grader);
      let refused = Promise.resolve();
      q.grader.openPicture = (...args) => {
        q.grader.openPicture = openPicture;
        return openPicture(...args).then((opened) => {
          refused = q.open(blob(broken), 'broken.png');
          return opened;
        });
      };
      await q.open(blob(drawing), 'drawing.png');
      await refused;
    }, bytes(pictures.drawing), bytes(pictures.broken));
    assert.match((await openMessage(page)).text, /Still showing good\.bmp\.$/);
    await press(page, '#selection', 'ArrowDown', 3);
    await press(page, '#selection', 'ArrowUp', 3);
    await page.evaluate(() => window.quorvane.sampling);
    assert.deepEqual(await previewGreys(page), goodPreview, 'sampled from good.bmp');
  } finally {
    await page.close();
  }
});

test('a bad file first leaves nothing to download', async () => {
  const page = await freshPage();
  try {
    await page.select('#calculator', 'ti83');
    await choosePicture(page, pictures.broken);
    assert.match((await openMessage(page)).text, /^broken\.png could not be opened/);
    assert.equal(await page.$eval('#picture', (i) => i.files.length), 0);
    await page.click('#download');
    assert.equal(await outputMessage(page), 'No image loaded');
  } finally {
    await page.close();
  }
});

test('a picture chosen before the core has loaded opens once it has', async () => {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width: 1280, height: 800 });
    // The service worker of an earlier page would serve the core from its cache.
    await page.setBypassServiceWorker(true);
    // The core's WebAssembly is held back by the server until the picture
    // is chosen (the page's and the grading worker's alike).
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    server.hold = (name) => (name.endsWith('.wasm') ? held : null);
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    await page.waitForSelector('body[data-state="loading"]');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#picture')]);
    await chooser.accept([pictures.good]);
    await page.waitForFunction(() => /opens as soon as the page has loaded/.test(document.getElementById('open-message').textContent));
    release();
    await page.waitForFunction(() => /good\.bmp: 200 x 150 pixels/.test(document.getElementById('open-message').textContent));
    assert.equal(await page.$eval('#stage', (s) => s.classList.contains('empty')), false);
  } finally {
    server.hold = null;
    await page.close();
  }
});

test('a photograph opens dithered, a drawing in bands; the user\'s choice wins and is remembered', async () => {
  const page = await freshPage();
  try {
    const photo = scratchFile('photo.jpg', await drawnJpeg(page, { width: 640, height: 480, from: '#102030', to: '#f0d0a0', quality: 0.9, spots: 50 }));
    const dithered = () => page.$eval('#dithered', (d) => d.checked);
    await choosePicture(page, photo);
    assert.equal(await dithered(), true, 'photo');
    assert.match((await openMessage(page)).text, /A photograph: Dithered is on/);
    await choosePicture(page, pictures.drawing);
    assert.equal(await dithered(), false, 'drawing');
    await page.click('#dithered');
    await page.click('#dithered');  // off, by the user's own hand
    await page.reload();
    await page.waitForSelector('body[data-state="ready"]');
    await choosePicture(page, photo);
    assert.equal(await dithered(), false, 'the user\'s choice, remembered');
  } finally {
    await page.evaluate(() => localStorage.clear());
    await page.close();
  }
});

// The JPEG with an Exif block saying it is to be turned a quarter clockwise
// (orientation 6), as a phone held upright writes it.
function turnedJpeg(jpeg) {
  const tiff = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0]);
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), head, body, jpeg.subarray(2)]);
}

test('a large photo turned by its Exif opens upright, its size said as seen, decoded to a working size', async () => {
  const page = await freshPage();
  try {
    const jpeg = await drawnJpeg(page, { width: 4000, height: 2000, from: '#102030', to: '#f0d0a0', quality: 0.8 });
    await choosePicture(page, scratchFile('upright.jpg', turnedJpeg(jpeg)));
    assert.match((await openMessage(page)).text, /^upright\.jpg: 2000 x 4000 pixels/);
    const picture = await page.evaluate(() => {
      const p = window.quorvane.picture;
      return { width: p.width, height: p.height };
    });
    assert.ok(picture.width * picture.height <= 4_000_000, `working size ${picture.width}x${picture.height}`);
    assert.ok(Math.abs(picture.height / picture.width - 2) < 0.01, `upright: ${picture.width}x${picture.height}`);
  } finally {
    await page.close();
  }
});

test('a picture larger than the page opens is refused at once, by its header', async () => {
  const page = await freshPage();
  try {
    // A PNG header saying 20000 x 20000, with no pixels behind it.
    const huge = Buffer.from(pngBytes(96, 64));
    huge.writeUInt32BE(20000, 16);
    huge.writeUInt32BE(20000, 20);
    await choosePicture(page, scratchFile('huge.png', huge));
    assert.match((await openMessage(page)).text, /^huge\.png is too large: 20000 x 20000 pixels\. The page opens pictures of up to 200 megapixels\./);
  } finally {
    await page.close();
  }
});

test('a HEIC photo opens, through the decoder loaded for it', async (t) => {
  let heic;
  try {
    const source = scratchFile('heic-source.png', pngBytes(320, 240));
    heic = path.join(folder, 'photo.heic');
    execFileSync('heif-enc', ['-q', '80', '-o', heic, source], { stdio: 'pipe' });
  } catch {
    t.skip('no heif-enc (Debian package libheif-examples; scripts/install-deps.sh)');
    return;
  }
  if (!fs.existsSync(path.join(process.env.QUORVANE_SITE, 'heif', 'libheif-bundle.mjs'))) {
    t.skip('the site has no HEIC decoder (npm ci in web/, then build the page)');
    return;
  }
  const page = await freshPage();
  try {
    const before = await page.evaluate(() => performance.getEntriesByType('resource').filter((r) => r.name.includes('/heif/')).length);
    assert.equal(before, 0, 'the decoder is not loaded with the page');
    await choosePicture(page, heic);
    const message = await openMessage(page);
    assert.equal(message.bad, false, message.text);
    assert.match(message.text, /^photo\.heic: 320 x 240 pixels/);
    assert.equal(await page.$eval('#dithered', (d) => d.checked), true, 'a photograph');
  } finally {
    await page.close();
  }
});
