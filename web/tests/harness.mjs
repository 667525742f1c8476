// What every browser test and the benchmarks share: the site served from a
// local server of our own, Debian's Chromium started headless with a fresh
// profile, and the page opened and waited for until its core is loaded.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import puppeteer from 'puppeteer-core';
import { scratchFolder } from './pictures.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Serves folder on 127.0.0.1 at a free port; counts the requests it answers.
// server.hold(name), when set, may give a promise the answer waits for.
export async function serve(folder) {
  const server = http.createServer(async (request, response) => {
    server.requests += 1;
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name.endsWith('/') ? `${name}index.html` : name);
    await server.hold?.(name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(response);
  });
  server.requests = 0;
  /** @type {((name: string) => Promise<void> | null) | null} */
  server.hold = null;
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.url = `http://127.0.0.1:${server.address().port}/`;
  return server;
}

export function chromiumPath() {
  return process.env.QUORVANE_CHROMIUM || '/usr/bin/chromium';
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    // Chromium keeps a few things under HOME: the fresh folder takes them.
    env: { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, '.config') },
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-dev-shm-usage',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A scratch folder, the site served and a browser, for one test file or
// benchmark run; close() ends them all and removes the folder.
export async function openSession(site = process.env.QUORVANE_SITE) {
  const folder = scratchFolder();
  const server = await serve(fs.realpathSync(site));
  const browser = await launch();
  return {
    folder,
    server,
    browser,
    // Writes bytes to name in the scratch folder and gives its path.
    scratchFile(name, bytes) {
      const file = path.join(folder, name);
      fs.writeFileSync(file, bytes);
      return file;
    },
    async close() {
      await browser.close();
      server.close();
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

// openSession for a test file: it is closed after the file's last test.
export async function startSession() {
  const session = await openSession();
  test.after(() => session.close());
  return session;
}

// Opens the page and waits until its core is loaded (or it failed to start).
// without: a global the page's browser lacks (as 'Worker': an older one).
export async function openPage(browser, url, { width = 1280, height = 900, errors = [], without = null } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (without) await page.evaluateOnNewDocument((name) => { delete window[name]; }, without);
  page.on('pageerror', (error) => errors.push(String(error)));
  // A console error names the address it came from, so that a failed
  // request says which file it was.
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const where = message.location()?.url;
    errors.push(where ? `${message.text()} (${where})` : message.text());
  });
  await page.goto(url);
  await page.waitForSelector('body[data-state="ready"], body[data-state="failed"]');
  return page;
}

// Chooses a file through the page's file chooser and waits until it is open.
export async function choosePicture(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#picture')]);
  await page.evaluate(() => { document.body.dataset.state = 'choosing'; });
  await chooser.accept([file]);
  await page.waitForSelector('body[data-state="ready"]');
}

// Lets the page paint what a change scheduled for the next frame.
export async function nextFrames(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Presses key count times on the element of selector.
export async function press(page, selector, key, count = 1) {
  await page.focus(selector);
  for (let i = 0; i < count; i += 1) await page.keyboard.press(key);
}

// The region as the page holds it, in picture pixels: [x, y, width, height].
export async function regionOf(page) {
  return (await page.$eval('#selection', (frame) => frame.dataset.region)).split(',').map(Number);
}

// The preview's greys, 96x64 row by row.
export async function previewGreys(page) {
  return page.$eval('#preview', (canvas) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return Array.from({ length: data.length / 4 }, (_, i) => data[4 * i]);
  });
}

// Downloads go to folder, where waitForDownload finds them.
export async function allowDownloads(browser, folder) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
}

export async function waitForFile(file, timeoutMs = 20000) {
  for (let waited = 0; waited < timeoutMs; waited += 50) {
    if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return fs.readFileSync(file);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download ${file}`);
}

// A JPEG the page's canvas draws: a gradient from one colour to the other,
// with spots small patches of changing colour over it.
export async function drawnJpeg(page, { width, height, from, to, quality, spots = 0 }) {
  const bytes = await page.evaluate(async (width, height, from, to, quality, spots) => {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    const gradient = context.createLinearGradient(0, 0, width, height);
    gradient.addColorStop(0, from);
    gradient.addColorStop(1, to);
    context.fillStyle = gradient;
    context.fillRect(0, 0, width, height);
    for (let i = 0; i < spots; i += 1) {
      context.fillStyle = `hsl(${i % 360} 60% ${20 + (i % 60)}%)`;
      context.fillRect((i * 7919) % width, (i * 104729) % height, 60, 40);
    }
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }, width, height, from, to, quality, spots);
  return Buffer.from(bytes);
}
