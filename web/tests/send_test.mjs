// Send in a real browser, through a fake TI-84 Plus or a fake SilverLink
// with a TI-83 or TI-83 Plus behind it, put in the place of navigator.usb:
// what arrives is the downloaded file's variable byte for byte, and each
// outcome gets its message. Without WebUSB the page says so and offers the
// download.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { needSite } from './env.mjs';
import { startSession, openPage, choosePicture, allowDownloads, waitForFile } from './harness.mjs';
import { bmpBytes } from './pictures.mjs';
import { variableDataOfFile } from './fake_ti84plus_usb.js';
import { classicDataOfFile } from './fake_silverlink.js';

needSite();
const { folder, server, browser, scratchFile } = await startSession();
const picture = scratchFile('send.bmp', bmpBytes(240, 160));
// A fake's source for an inline module (nothing is fetched): the device code
// it shares first, in the place of its import.
const read = (file) => fs.readFileSync(new URL(file, import.meta.url), 'utf8');
const inlineSource = (file) =>
  `${read('./fake_usb_device.js')}\n${read(file).replace(/^import .*'\.\/fake_usb_device\.js';$/m, '')}`;
const fakeSource = inlineSource('./fake_ti84plus_usb.js');
const silverLinkSource = inlineSource('./fake_silverlink.js');
await allowDownloads(browser, folder);

async function pageWithPicture() {
  const page = await openPage(browser, `${server.url}?seed=7`);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForSelector('body[data-state="ready"]');
  await choosePicture(page, picture);
  return page;
}

// Puts the fake calculator in the page, inline: nothing is fetched.
async function plugIn(page, behaviour) {
  await page.addScriptTag({
    type: 'module',
    content: `${fakeSource}\nwindow.fake = installFakeTi84PlusUsb({ behaviour: ${JSON.stringify(behaviour)} });`,
  });
  await page.waitForFunction(() => window.fake !== undefined);
}

// Puts a fake SilverLink with a calculator behind it in the page.
async function plugInSilverLink(page, options) {
  await page.addScriptTag({
    type: 'module',
    content: `${silverLinkSource}\nwindow.fake = installFakeSilverLink(${JSON.stringify(options)});`,
  });
  await page.waitForFunction(() => window.fake !== undefined);
}

// Presses Send and waits for its message.
async function send(page) {
  await page.evaluate(() => { delete document.getElementById('output-message').dataset.outcome; });
  await page.click('#send');
  await page.waitForSelector('#output-message[data-outcome]');
  return page.$eval('#output-message', (m) => ({ outcome: m.dataset.outcome, text: m.textContent }));
}

test('a sent program arrives byte for byte and the message says how to run it', async () => {
  const page = await pageWithPicture();
  try {
    await page.select('#calculator', 'ti84plus');
    await plugIn(page, 'accept');
    const result = await send(page);
    assert.equal(result.outcome, 'sent', result.text);
    assert.match(result.text, /Asm\(prgmZPICTURE/);
    const received = await page.evaluate(() => ({
      name: window.fake.received.name,
      complete: window.fake.received.complete,
      contents: Array.from(window.fake.received.contents),
      problems: window.fake.problems,
    }));
    assert.deepEqual(received.problems, []);
    assert.equal(received.complete, true);
    assert.equal(received.name, 'ZPICTURE');
    await page.click('#send-close');
    await page.click('#download');
    const file = await waitForFile(path.join(folder, 'ZPICTURE.8xp'));
    assert.deepEqual(received.contents, Array.from(variableDataOfFile(file)));
  } finally {
    await page.close();
  }
});

const failures = [
  { behaviour: 'refuse', outcome: 'refused', words: /refused/ },
  { behaviour: 'out-of-memory', outcome: 'out-of-memory', words: /enough free memory/ },
  { behaviour: 'vanish', outcome: 'unplugged', words: /broke off halfway/ },
  { behaviour: 'silent', outcome: 'no-answer', words: /did not answer/ },
  { behaviour: 'blocked', outcome: 'blocked', words: /another program or driver holds it/ },
];

for (const { behaviour, outcome, words } of failures) {
  test(`a calculator that answers '${behaviour}' gets its message`, async () => {
    const page = await pageWithPicture();
    try {
      await page.select('#calculator', 'ti84plus');
      await plugIn(page, behaviour);
      // A calculator that never answers is given up on at once.
      if (behaviour === 'silent')
        await page.evaluate(() => { window.quorvane.output.clock = { setTimer: (run) => setTimeout(run, 0), clearTimer: (timer) => clearTimeout(timer) }; });
      const result = await send(page);
      assert.equal(result.outcome, outcome, result.text);
      assert.match(result.text, words);
      assert.equal(await page.$eval('#send', (b) => b.disabled), false, 'Send can be pressed again');
    } finally {
      await page.close();
    }
  });
}

test('no calculator chosen: Send and Download say to choose one and make nothing', async () => {
  const page = await pageWithPicture();
  try {
    for (const button of ['#send', '#download']) {
      await page.click(button);
      assert.match(await page.$eval('#output-message', (m) => m.textContent), /First choose your calculator/);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'calculator');
    }
    assert.equal(await page.$eval('#send-dialog', (d) => d.open), false);
  } finally {
    await page.close();
  }
});

test('the chooser closed with nothing chosen: the dialog says what to check', async () => {
  const page = await pageWithPicture();
  try {
    await page.select('#calculator', 'ti84plus');
    await plugIn(page, 'cancel');
    const result = await send(page);
    assert.equal(result.outcome, 'cancelled');
    assert.match(result.text, /pushed in firmly/);
    assert.match(result.text, /home screen/);
    assert.match(result.text, /Zadig/);
    const dialog = await page.$eval('#send-dialog', (d) => ({ open: d.open, text: d.textContent }));
    assert.equal(dialog.open, true);
    assert.match(dialog.text, /pushed in firmly/);
    await page.click('#send-close');
    assert.equal(await page.$eval('#send-dialog', (d) => d.open), false);
  } finally {
    await page.close();
  }
});

test('a TI-83 on a SilverLink gets the downloaded file byte for byte', async () => {
  const page = await pageWithPicture();
  try {
    await page.select('#calculator', 'ti83');
    assert.match(await page.$eval('#send-note', (n) => n.textContent), /SilverLink/);
    await plugInSilverLink(page, { calculator: 'ti83', readSize: 7, staleBytes: [0x83, 0x56, 0, 0] });
    const result = await send(page);
    assert.equal(result.outcome, 'sent', result.text);
    assert.match(result.text, /Send\(9prgmZPICTURE/);
    const received = await page.evaluate(() => ({
      data: Array.from(window.fake.received.data ?? []),
      ended: window.fake.received.ended,
      problems: window.fake.problems,
      filters: window.fake.requests[0].filters,
    }));
    assert.deepEqual(received.problems, []);
    assert.equal(received.ended, true);
    assert.deepEqual(received.filters, [{ vendorId: 0x0451, productId: 0xe001 }]);
    // The dialog is modal: it is closed before the page's Download is pressed.
    await page.click('#send-close');
    await page.click('#download');
    const file = await waitForFile(path.join(folder, 'ZPICTURE.83p'));
    assert.deepEqual(received.data, Array.from(classicDataOfFile(file)));
  } finally {
    await page.close();
  }
});

test('each step is said in words, and Cancel mid-send stops it and says so', async () => {
  const page = await pageWithPicture();
  try {
    await page.select('#calculator', 'ti84plus');
    // A calculator that never answers, with the browser's clock: the send
    // waits on it until Cancel.
    await plugIn(page, 'silent');
    await page.evaluate(() => {
      window.steps = [];
      const status = document.getElementById('send-status');
      new MutationObserver(() => window.steps.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
    });
    await page.click('#send');
    await page.waitForSelector('#send-dialog[data-step="send"]');
    await page.click('#send-cancel');
    await page.waitForSelector('#output-message[data-outcome]');
    const result = await page.$eval('#output-message', (m) => ({ outcome: m.dataset.outcome, text: m.textContent }));
    assert.equal(result.outcome, 'stopped');
    assert.match(result.text, /Sending stopped/);
    const steps = await page.evaluate(() => window.steps.join('\n'));
    for (const words of [/browser's list/, /Connecting/, /Sending the program: \d+%/, /Sending stopped/])
      assert.match(steps, words);
    assert.equal(await page.$eval('#send', (b) => b.disabled), false, 'Send can be pressed again');
  } finally {
    await page.close();
  }
});

test('a TI-83 Plus on a SilverLink that skips the program gets its message', async () => {
  const page = await pageWithPicture();
  try {
    await page.select('#calculator', 'ti83plus');
    await plugInSilverLink(page, { calculator: 'ti83plus', behaviour: 'skip' });
    const result = await send(page);
    assert.equal(result.outcome, 'refused', result.text);
    assert.match(result.text, /refused/);
    assert.deepEqual(await page.evaluate(() => window.fake.problems), []);
  } finally {
    await page.close();
  }
});

test('a browser without WebUSB says so and offers the download', async () => {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => { delete Navigator.prototype.usb; });
    await page.goto(server.url);
    await page.waitForSelector('body[data-state="ready"]');
    await page.select('#calculator', 'ti84plus');
    assert.match(await page.$eval('#send-note', (n) => n.textContent), /cannot reach a calculator over USB/);
    await page.click('#send');
    assert.match(await page.$eval('#output-message', (m) => m.textContent), /download the program/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download');
  } finally {
    await page.evaluate(() => localStorage.clear());
    await page.close();
  }
});
