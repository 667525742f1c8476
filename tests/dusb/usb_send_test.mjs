// The web page's USB send (web/usb/usb_send.js) with the senders compiled to
// WebAssembly, against the fake TI-84 Plus and the fake SilverLink the
// browser tests use (web/tests/fake_ti84plus_usb.js, fake_silverlink.js).
// Run by CTest with DUSB_WASM (the module, built with em++),
// QUORVANE_CONFIG8X_DAT and QUORVANE_CONFIG_DAT set.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import {
  FakeTi84PlusUsb,
  installFakeTi84PlusUsb,
  variableDataOfFile,
} from '../../web/tests/fake_ti84plus_usb.js';
import { classicDataOfFile, FakeSilverLink } from '../../web/tests/fake_silverlink.js';
import {
  BUSY_MESSAGE,
  DRIVER_MESSAGE,
  NO_WEBUSB_MESSAGE,
  sendProgram,
  usbAvailable,
} from '../../web/usb/usb_send.js';

const require = createRequire(import.meta.url);
const core = await require(process.env.DUSB_WASM)();
const program = new Uint8Array(readFileSync(process.env.QUORVANE_CONFIG8X_DAT));
const ti83Program = new Uint8Array(readFileSync(process.env.QUORVANE_CONFIG_DAT));

const SENT =
  'ZPICTURE is on the TI-83 Plus/TI-84 Plus. To run it, type Asm(prgmZPICTURE at the home ' +
  'screen and press ENTER.';

// A clock that never waits: a timer fires once everything already under
// way has settled, so a read the fake can answer always wins its race.
function testClock() {
  const requested = [];
  return {
    requested,
    setTimer: (callback, ms) => {
      requested.push(ms);
      return setImmediate(callback);
    },
    clearTimer: (handle) => clearImmediate(handle),
  };
}

async function send(fake, bytes = program, calculatorIndex = undefined) {
  const clock = testClock();
  const progress = [];
  const result = await sendProgram(bytes, {
    core,
    calculatorIndex,
    usb: fake,
    timeoutMs: 2000,
    onProgress: (percent) => progress.push(percent),
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
  });
  return { result, progress, waits: clock.requested.filter((ms) => ms !== 2000) };
}

const cases = [
  { behaviour: 'accept', outcome: 'sent', message: SENT, arrives: true },
  { behaviour: 'delay', outcome: 'sent', message: SENT, arrives: true },
  { behaviour: 'refuse', outcome: 'refused', message: /^The calculator refused the program\./ },
  {
    behaviour: 'out-of-memory',
    outcome: 'out-of-memory',
    message: /^The calculator does not have enough free memory for ZPICTURE \(3474 bytes\)\./,
  },
  { behaviour: 'low-ram', outcome: 'out-of-memory', message: /not have enough free memory/ },
  { behaviour: 'vanish', outcome: 'unplugged', message: /^The transfer broke off halfway\./ },
  { behaviour: 'silent', outcome: 'no-answer', message: /^The calculator did not answer\./ },
  { behaviour: 'blocked', outcome: 'blocked', message: DRIVER_MESSAGE },
  { behaviour: 'denied', outcome: 'blocked', message: DRIVER_MESSAGE },
  { behaviour: 'cancel', outcome: 'cancelled', message: '' },
];

for (const c of cases) {
  test(`a calculator that does '${c.behaviour}' ends as '${c.outcome}'`, async () => {
    const fake = new FakeTi84PlusUsb({ behaviour: c.behaviour });
    const { result, progress, waits } = await send(fake);
    assert.equal(result.outcome, c.outcome);
    if (c.message instanceof RegExp) assert.match(result.message, c.message);
    else assert.equal(result.message, c.message);
    assert.deepEqual(fake.problems, []);
    assert.equal(fake.received.complete, Boolean(c.arrives));
    if (c.arrives) {
      assert.deepEqual(fake.received.contents, variableDataOfFile(program));
      assert.equal(fake.received.name, 'ZPICTURE');
      assert.equal(fake.received.type, 0x06);
      assert.equal(fake.received.archived, false);
      assert.equal(fake.received.ended, true);
      assert.equal(progress.at(-1), 100);
    }
    assert.deepEqual(waits, Array(fake.delaysSent).fill(100));
    if (fake.device) assert.equal(fake.device.opened, false, 'the device is closed afterwards');
  });
}

test('the Silver Edition takes the program too', async () => {
  const fake = new FakeTi84PlusUsb({ productId: 0xe008 });
  const { result } = await send(fake);
  assert.equal(result.outcome, 'sent');
  assert.deepEqual(fake.received.contents, variableDataOfFile(program));
  assert.deepEqual(fake.requests[0].filters, [
    { vendorId: 0x0451, productId: 0xe003 },
    { vendorId: 0x0451, productId: 0xe008 },
    { vendorId: 0x0451, productId: 0xe001 },
  ]);
});

test('one page sends again after a refusal', async () => {
  const fake = new FakeTi84PlusUsb({ behaviour: 'refuse' });
  assert.equal((await send(fake)).result.outcome, 'refused');
  fake.reset();
  fake.setBehaviour('accept');
  assert.equal((await send(fake)).result.outcome, 'sent');
  assert.deepEqual(fake.problems, []);
});

test('a second send waits for the first', async () => {
  const first = send(new FakeTi84PlusUsb());
  const second = await send(new FakeTi84PlusUsb());
  assert.deepEqual(second.result, { outcome: 'busy', message: BUSY_MESSAGE });
  assert.equal((await first).result.outcome, 'sent');
});

test('a file that cannot be sent is turned away before the chooser opens', async () => {
  const fake = new FakeTi84PlusUsb();
  const bad = await send(fake, program.slice(0, 100));
  assert.equal(bad.result.outcome, 'bad-file');
  assert.equal(bad.result.message, 'This is not a program file for the TI-83 or TI-83 Plus.');
  const ti83 = await send(fake, ti83Program);
  assert.equal(ti83.result.outcome, 'wrong-calculator');
  assert.match(ti83.result.message, /^This program is for the TI-83, but/);
  assert.equal(fake.requests.length, 0);
});

test('without WebUSB the send says so', async () => {
  assert.equal(usbAvailable(undefined), false);
  assert.equal(usbAvailable({}), false);
  assert.equal(usbAvailable(new FakeTi84PlusUsb()), true);
  const result = await sendProgram(program, { core, usb: undefined });
  assert.deepEqual(result, { outcome: 'no-webusb', message: NO_WEBUSB_MESSAGE });
});

test('the fake stands in for navigator.usb', async () => {
  const navigatorObject = {};
  const fake = installFakeTi84PlusUsb({ behaviour: 'accept' }, navigatorObject);
  assert.equal(navigatorObject.usb, fake);
  assert.equal(usbAvailable(navigatorObject.usb), true);
});

test('the fake notices a computer that breaks the protocol', async () => {
  const fake = new FakeTi84PlusUsb();
  const device = await fake.requestDevice({ filters: [{ vendorId: 0x0451 }] });
  await device.open();
  await device.selectConfiguration(1);
  await device.claimInterface(0);
  // A fragment before any buffer size was agreed, then an empty transfer.
  await device.transferOut(2, Uint8Array.from([0, 0, 0, 2, 4, 0xaa, 0x00]));
  await device.transferOut(2, new Uint8Array(0));
  assert.deepEqual(fake.problems, [
    'a raw packet of type 4 before the buffer size',
    'an empty transfer where none belongs',
  ]);
});

// ---- The SilverLink, to the round link port ----

const TI83 = 0, TI83_PLUS = 1;  // the core's calculator table, as the page has it
const programOf = (plus) => (plus ? program : ti83Program);

const silverLinkCases = [
  { behaviour: 'accept', outcome: 'sent', message: /^ZPICTURE is on the TI-83/, arrives: true },
  { behaviour: 'err-once', outcome: 'sent', message: /^ZPICTURE is on the/, arrives: true },
  { behaviour: 'exit', outcome: 'refused', message: /^The calculator refused the program\. Quit/ },
  { behaviour: 'skip', outcome: 'refused', message: /^The calculator refused the program\. Quit/ },
  { behaviour: 'full', outcome: 'out-of-memory', message: /not have enough free memory for ZPICTURE/ },
  { behaviour: 'silent', outcome: 'no-answer', message: /^The calculator did not answer\./ },
  { behaviour: 'vanish', outcome: 'unplugged', message: /^The transfer broke off halfway\./ },
  { behaviour: 'nonsense', outcome: 'garbled', message: /^The calculator answered in a way that makes no sense/ },
  { behaviour: 'blocked', outcome: 'blocked', message: DRIVER_MESSAGE },
  { behaviour: 'cancel', outcome: 'cancelled', message: '' },
];

for (const plus of [false, true]) {
  for (const c of silverLinkCases) {
    const name = plus ? 'TI-83 Plus' : 'TI-83';
    test(`a ${name} on a SilverLink that does '${c.behaviour}' ends as '${c.outcome}'`, async () => {
      const fake = new FakeSilverLink({ calculator: plus ? 'ti83plus' : 'ti83', behaviour: c.behaviour });
      const { result, progress } = await send(fake, programOf(plus), plus ? TI83_PLUS : TI83);
      assert.equal(result.outcome, c.outcome, result.message);
      if (c.message instanceof RegExp) assert.match(result.message, c.message);
      else assert.equal(result.message, c.message);
      assert.deepEqual(fake.problems, []);
      if (c.arrives) {
        assert.deepEqual(fake.received.data, classicDataOfFile(programOf(plus)));
        assert.equal(fake.received.ended, true);
        assert.equal(progress.at(-1), 100);
      } else {
        assert.equal(fake.received.data, null, 'the page never says sent unless all arrived');
      }
      if (fake.device) assert.equal(fake.device.opened, false, 'the cable is closed afterwards');
    });
  }
}

for (const readSize of [1, 5, 32]) {
  test(`reads of ${readSize} bytes from a SilverLink with stale bytes at open`, async () => {
    const fake = new FakeSilverLink({ readSize, staleBytes: [0x73, 0x56, 0x00, 0x00, 0x42] });
    const { result } = await send(fake, program, TI83_PLUS);
    assert.equal(result.outcome, 'sent', result.message);
    assert.deepEqual(fake.problems, []);
    assert.deepEqual(fake.received.data, classicDataOfFile(program));
  });
}

test('a TI-83 is offered the SilverLink only', async () => {
  const fake = new FakeSilverLink({ calculator: 'ti83' });
  await send(fake, ti83Program, TI83);
  assert.deepEqual(fake.requests[0].filters, [{ vendorId: 0x0451, productId: 0xe001 }]);
});

test('a colour calculator on e008h gets nothing, and the page says why', async () => {
  const fake = new FakeTi84PlusUsb({ productId: 0xe008 });
  const realRequest = fake.requestDevice.bind(fake);
  fake.requestDevice = async (options) => {
    const device = await realRequest(options);
    device.productName = 'TI-84 Plus CE';
    return device;
  };
  const { result } = await send(fake);
  assert.equal(result.outcome, 'colour-calculator');
  assert.match(result.message, /colour.*cannot run these programs/);
  assert.deepEqual(fake.commands, []);
  assert.equal(fake.received.complete, false);
});

test('outcomes, actions and devices come from the core by name', () => {
  assert.equal(typeof core.SendOutcome.Sent, 'object');
  assert.equal(typeof core.SendAction.Write, 'object');
  const devices = core.sendDevicesFor(TI83);
  assert.equal(devices.length, 1);
  assert.equal(devices[0].protocol, core.SendProtocol.Classic);
  assert.equal(devices[0].packetSize, 32);
});
