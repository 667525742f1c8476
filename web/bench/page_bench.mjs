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
// A bar dragged with the mouse as a person drags it, at the machine's own
// speed and with the processor slowed 4x as on a low-end phone (Chromium's
// CPU throttling). Each move is timed from its event to the end of the frame
// that shows its levels: a task posted from that frame's
// requestAnimationFrame runs once the frame is drawn. Letting go is timed
// the same way to the refined levels' frame (the last of its paints). The
// yardstick: the same drag on a bare page of a range, its value and a 96x64
// canvas painted on each move, which is what the browser itself takes.
function timeFrames(paintOf) {
  const bench = { since: 0, times: [] };
  window.quorvaneBench = bench;
  const started = (event) => { bench.since = event.timeStamp; };
  const bar = document.getElementById('bar2');
  bar.addEventListener('pointermove', started, { capture: true });
  bar.addEventListener('pointerup', started, { capture: true });
  return (...args) => {
    paintOf(...args);
    const since = bench.since;
    if (since) requestAnimationFrame(() => setTimeout(() => bench.times.push(performance.now() - since), 0));
  };
}
await page.evaluate((timeFramesSource) => {
  const timeFrames = new Function(`return ${timeFramesSource}`)();
  const preview = window.quorvane.preview;
  preview.paint = timeFrames(preview.paint.bind(preview));
}, timeFrames.toString());
const bare = await browser.newPage();
await bare.setViewport({ width: 1280, height: 900 });
await bare.setContent(`<!doctype html><input type="range" id="bar2" min="0" max="767" value="300" style="width:400px">
  <output id="value">300</output><canvas id="screen" width="96" height="64" style="width:192px"></canvas>`);
await bare.evaluate((timeFramesSource) => {
  const timeFrames = new Function(`return ${timeFramesSource}`)();
  const bar = document.getElementById('bar2');
  const context = document.getElementById('screen').getContext('2d');
  const image = context.createImageData(96, 64);
  const paint = timeFrames(() => {
    document.getElementById('value').value = bar.value;
    image.data.fill(Number(bar.value) % 256);
    context.putImageData(image, 0, 0);
  });
  bar.addEventListener('input', paint);
  bar.addEventListener('change', paint);
}, timeFrames.toString());

const settled = (on) => on.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 30)));
}));
// Each drag ends elsewhere: a bar let go where it was last let go is no change.
let drags = 0;
async function dragBar(on) {
  const from = 0.2 + 0.05 * (drags % 6);
  drags += 1;
  // A tab in the background draws no frames.
  await on.bringToFront();
  await on.$eval('#bar2', (bar) => bar.scrollIntoView({ block: 'center' }));
  await settled(on);
  const box = await on.$eval('#bar2', (bar) => {
    const r = bar.getBoundingClientRect();
    return { x: r.x, y: r.y + r.height / 2, width: r.width };
  });
  await on.mouse.move(box.x + box.width * from, box.y);
  await on.mouse.down();
  await settled(on);
  await on.evaluate(() => { window.quorvaneBench.times = []; });
  for (let i = 1; i <= 20; i += 1) {
    await on.mouse.move(box.x + box.width * (from + 0.01 * i), box.y);
    await settled(on);
  }
  const moves = await on.evaluate(() => window.quorvaneBench.times.splice(0));
  await on.mouse.up();
  await settled(on);
  await on.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
  const letGo = await on.evaluate(() => window.quorvaneBench.times.splice(0));
  await on.evaluate(() => { window.quorvaneBench.since = 0; });
  return { moves, letGo };
}
for (const slowdown of [1, 4]) {
  const speed = slowdown === 1 ? '' : `, CPU slowed ${slowdown}x`;
  for (const mode of ['bare page', 'bands', 'dithered']) {
    const on = mode === 'bare page' ? bare : page;
    await on.emulateCPUThrottling(slowdown === 1 ? null : slowdown);
    if (on === page) await page.evaluate((dithered) => { window.quorvane.dithered.checked = dithered; window.quorvane.regrade(); }, mode === 'dithered');
    const { moves, letGo } = await dragBar(on);
    const release = letGo.length ? `; let go to the ${mode === 'dithered' ? 'refined ' : ''}levels' frame ${fixed(letGo[letGo.length - 1])} ms` : '';
    const what = on === bare ? 'the bare page' : `700x550, ${mode}`;
    console.log(`bar dragged on ${what}${speed}: a move to the frame that shows it median ${fixed(median(moves))} ms (worst ${fixed(Math.max(...moves))}, ${moves.length} moves; goal 16 ms)${release}`);
    await on.emulateCPUThrottling(null);
  }
}
await bare.close();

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
