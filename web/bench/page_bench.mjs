// The page's figures in headless Chromium, from a local server: printed,
// never checked.
//   node web/bench/page_bench.mjs SITE_FOLDER
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { openSession, launch, openPage, choosePicture, drawnJpeg } from '../tests/harness.mjs';
import { pngBytes } from '../tests/pictures.mjs';

const site = fs.realpathSync(process.argv[2]);
const session = await openSession(site);
const { server, browser, scratchFile } = session;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (value) => value.toFixed(1);

// First visits, each in a fresh profile: nothing cached.
const ready = [];
for (let i = 0; i < 3; i += 1) {
  const fresh = await launch();
  const page = await openPage(fresh, server.url);
  ready.push(await page.evaluate(() => performance.getEntriesByName('quorvane-ready')[0].startTime));
  await fresh.close();
}
console.log(`page ready (core loaded), first visit: ${fixed(median(ready))} ms (median of ${ready.join(', ').replace(/(\.\d)\d*/g, '$1')})`);

const page = await openPage(browser, server.url);

const picture = scratchFile('bench700.png', pngBytes(700, 550));
await choosePicture(page, picture);
await page.click('#entire');
for (const dithered of [false, true]) {
  const times = await page.evaluate(async (dithered) => {
    const q = window.quorvane;
    q.dithered.checked = dithered;
    const bar = document.getElementById('bar2');
    const sync = [];
    const framed = [];
    for (let i = 0; i < 60; i += 1) {
      bar.value = 280 + (i % 40);
      const start = performance.now();
      q.regradeNow();
      sync.push(performance.now() - start);
    }
    // Through the input event, to the frame that shows it.
    for (let i = 0; i < 20; i += 1) {
      const start = performance.now();
      bar.value = 280 + (i % 40);
      bar.dispatchEvent(new Event('input'));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      framed.push(performance.now() - start);
    }
    return { sync, framed };
  }, dithered);
  const sorted = [...times.sync].sort((a, b) => a - b);
  console.log(`bar moved on 700x550, ${dithered ? 'dithered' : 'bands'}: regrade+repaint median ${fixed(median(sorted))} ms, worst ${fixed(sorted.at(-1))} ms; input to the frame after it: median ${fixed(median(times.framed))} ms`);
}

// Photos as a phone's camera writes them: JPEGs of 12 and 48 megapixels.
for (const [width, height] of [[4000, 3000], [8000, 6000]]) {
  const jpeg = await drawnJpeg(page, { width, height, from: '#203040', to: '#f0e0c0', quality: 0.92, spots: 3000 });
  const photo = scratchFile(`photo${width}.jpg`, jpeg);
  const opens = [];
  for (let i = 0; i < 3; i += 1) {
    await page.evaluate(() => performance.clearMeasures());
    await choosePicture(page, photo);
    opens.push(await page.evaluate(() => performance.getEntriesByName('quorvane-opened')[0].duration));
  }
  const megapixels = Math.round((width * height) / 1e6);
  console.log(`${megapixels} MP JPEG (${(jpeg.length / 1e6).toFixed(1)} MB) opened and previewed: median ${fixed(median(opens))} ms (${opens.map(fixed).join(', ')})`);
}
await session.close();

// The whole page as a server would send it compressed (gzip -9), without
// the HEIC decoder, which is fetched only when a HEIC photo is opened.
let raw = 0;
let packed = 0;
let heif = 0;
const rows = [];
for (const name of fs.readdirSync(site, { recursive: true })) {
  const file = path.join(site, name);
  if (!fs.statSync(file).isFile()) continue;
  const bytes = fs.readFileSync(file);
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  if (name.startsWith('heif')) {
    heif += gz;
    continue;
  }
  raw += bytes.length;
  packed += gz;
  rows.push(`${name} ${gz}`);
}
console.log(`whole page: ${(packed / 1024).toFixed(1)} KB compressed (${(raw / 1024).toFixed(1)} KB raw, ${rows.length} files; wasm ${rows.find((r) => r.startsWith('quorvane_core.wasm'))} B)`);
console.log(`HEIC decoder, fetched on the first HEIC photo: ${(heif / 1024).toFixed(1)} KB compressed`);
