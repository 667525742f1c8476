// The picture never leaves the computer: once the page is loaded it asks
// the network for nothing while a picture is opened, graded, downloaded and
// sent. And the page works offline after the first visit: its service
// worker keeps every file, so a reload without any network still opens a
// picture and makes its program.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture, press, nextFrames, previewGreys, allowDownloads, waitForFile } from './harness.mjs';
import { pngBytes } from './pictures.mjs';

needSite();
const { folder, server, browser, scratchFile } = await startSession();
const picture = scratchFile('private.png', pngBytes(400, 300));
await allowDownloads(browser, folder);
const page = await openPage(browser, server.url);
// The service worker has kept the files once it is active.
await page.evaluate(() => navigator.serviceWorker.ready);

test('no request leaves the page after it has loaded', async () => {
  const requests = [];
  page.on('request', (request) => {
    if (/^https?:/.test(request.url())) requests.push(request.url());
  });
  const served = server.requests;
  await page.select('#calculator', 'ti83');
  await choosePicture(page, picture);
  await press(page, '#bar2', 'ArrowRight', 5);
  await page.click('#dithered');
  await press(page, '#selection', 'ArrowRight', 4);
  await page.click('#download');
  await waitForFile(path.join(folder, 'ZPICTURE.83p'));
  await page.select('#calculator', 'ti84plus');
  await page.click('#send');  // no calculator: the chooser finds none
  await nextFrames(page);
  assert.deepEqual(requests, []);
  assert.equal(server.requests, served, 'the server saw no request');
});

test('the page reloads and works with no network at all', async () => {
  server.close();
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForSelector('body[data-state="ready"], body[data-state="failed"]');
  assert.equal(await page.$eval('body', (b) => b.dataset.state), 'ready');
  await page.select('#calculator', 'ti83plus');
  await choosePicture(page, picture);
  await nextFrames(page);
  assert.ok(new Set(await previewGreys(page)).size > 1, 'previewed offline');
  fs.rmSync(path.join(folder, 'ZPICTURE.8xp'), { force: true });
  await page.click('#download');
  assert.equal((await waitForFile(path.join(folder, 'ZPICTURE.8xp'))).length > 0, true);
});

test('the page can be installed: a manifest with a name, a start and icons', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(process.env.QUORVANE_SITE, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.name && manifest.start_url);
  for (const size of ['192x192', '512x512']) {
    const icon = manifest.icons.find((i) => i.sizes === size);
    assert.ok(icon && fs.existsSync(path.join(process.env.QUORVANE_SITE, icon.src)), size);
  }
  const session = await page.target().createCDPSession();
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
});
