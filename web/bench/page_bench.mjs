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
console.log(`page ready (core loaded), first visit: ${fixed(median(ready))} ms (median of ${ready.join(', ').replace(/(\.\d)\d*/g, '$1')}; goal 400 ms)`);

const page = await openPage(browser, server.url);
// The page preloads the SIMD core; a browser without SIMD fetches the plain one too.
const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
console.log(`core in use: ${fetched.some((name) => name.endsWith('quorvane_core_plain.wasm')) ? 'plain' : 'SIMD'}`);

const picture = scratchFile('bench700.png', pngBytes(700, 550));
await choosePicture(page, picture);
await page.click('#entire');
// A bar moved, at the machine's own speed and with the processor slowed 4x
// as on a low-end phone (Chromium's CPU throttling).
async function barMoves(dithered, inWorker) {
  return page.evaluate(async (dithered, inWorker) => {
    const q = window.quorvane;
    q.dithered.checked = dithered;
    const workerReady = q.grader.available;
    q.grader.available = workerReady && inWorker;
    const bar = document.getElementById('bar2');
    const sync = [];
    const framed = [];
    for (let i = 0; i < 60; i += 1) {
      bar.value = 280 + (i % 40);
      const start = performance.now();
      q.regradeNow();
      sync.push(performance.now() - start);
    }
    // Through the input event to the frame that shows it: the time until
    // the levels are painted, then until the next frame starts drawing them.
    const paint = q.preview.paint.bind(q.preview);
    let painted = null;
    q.preview.paint = (levels, rgba) => {
      paint(levels, rgba);
      if (painted) painted();
    };
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const toPaint = [];
    let inNextFrame = 0;  // moves painted before the next frame began
    for (let i = 0; i < 20; i += 1) {
      await nextFrame();
      const start = performance.now();
      let frameBegun = false;
      requestAnimationFrame(() => { frameBegun = true; });
      const shown = new Promise((resolve) => { painted = resolve; });
      bar.value = 280 + (i % 40);
      bar.dispatchEvent(new Event('input'));
      await shown;
      if (!frameBegun) inNextFrame += 1;
      toPaint.push(performance.now() - start);
      painted = null;
      await nextFrame();
      framed.push(performance.now() - start);
    }
    q.preview.paint = paint;
    q.grader.available = workerReady;
    return { sync, framed, toPaint, inNextFrame, worker: workerReady && inWorker };
  }, dithered, inWorker);
}
for (const slowdown of [1, 4]) {
  await page.emulateCPUThrottling(slowdown === 1 ? null : slowdown);
  const speed = slowdown === 1 ? '' : `, CPU slowed ${slowdown}x`;
  for (const dithered of [false, true]) {
    for (const inWorker of [false, true]) {
      const times = await barMoves(dithered, inWorker);
      const sorted = [...times.sync].sort((a, b) => a - b);
      const where = times.worker ? 'grading worker' : "page's thread";
      console.log(`bar moved on 700x550, ${dithered ? 'dithered' : 'bands'}${speed}, ${where}: input to the levels painted median ${fixed(median(times.toPaint))} ms (worst ${fixed(Math.max(...times.toPaint))}), to the painted frame median ${fixed(median(times.framed))} ms (worst ${fixed(Math.max(...times.framed))}), in the very next frame ${times.inNextFrame} of ${times.toPaint.length}; regrade+repaint on the page's thread median ${fixed(median(sorted))} ms`);
    }
  }
}
await page.emulateCPUThrottling(null);

// Photos as a phone's camera writes them: JPEGs of 12 and 48 megapixels.
for (const [width, height] of [[4000, 3000], [8000, 6000]]) {
  const jpeg = await drawnJpeg(page, { width, height, from: '#203040', to: '#f0e0c0', quality: 0.92, spots: 3000 });
  const photo = scratchFile(`photo${width}.jpg`, jpeg);
  const opens = [];
  const decodes = [];
  for (let i = 0; i < 3; i += 1) {
    await page.evaluate(() => performance.clearMeasures());
    await choosePicture(page, photo);
    // From the file chosen to its first preview painted.
    opens.push(await page.evaluate(() => performance.getEntriesByName('quorvane-previewed')[0].duration));
    // The browser's own decode of the same file, whole, as the yardstick.
    decodes.push(await page.evaluate(async (base64) => {
      const blob = await (await fetch(`data:image/jpeg;base64,${base64}`)).blob();
      const start = performance.now();
      const bitmap = await createImageBitmap(blob);
      const took = performance.now() - start;
      bitmap.close();
      return took;
    }, jpeg.toString('base64')));
  }
  const megapixels = Math.round((width * height) / 1e6);
  const ratio = median(opens) / median(decodes);
  console.log(`${megapixels} MP JPEG (${(jpeg.length / 1e6).toFixed(1)} MB) opened and previewed: median ${fixed(median(opens))} ms (${opens.map(fixed).join(', ')}); the browser's createImageBitmap of it ${fixed(median(decodes))} ms; ratio ${ratio.toFixed(2)}x (goal 1.5x)`);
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
// What a browser with SIMD loads: every file but the plain core.
const simdPage = rows.filter((r) => !r.startsWith('quorvane_core_plain')).reduce((sum, r) => sum + Number(r.split(' ').pop()), 0);
console.log(`page as a browser with SIMD loads it: ${(simdPage / 1024).toFixed(1)} KB compressed (budget 150 KB)`);
