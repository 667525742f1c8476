// A fake TI-84 Plus behind a stand-in for navigator.usb, for the page's
// tests (in the browser, and under node). It plays the calculator's side of
// TI's USB protocol from the published notes, apart from the page's own code:
// it grants a buffer size, acknowledges every fragment, answers the ping,
// the free RAM request, the request to send and the variable's contents,
// checks every packet's size and place in the session, and records the
// variable that arrived.
//
//   const fake = new FakeTi84PlusUsb({ behaviour: 'refuse' });
//   Object.defineProperty(navigator, 'usb', { value: fake, configurable: true });
//   ... press Send ...
//   fake.received   // {name, type, archived, contents: Uint8Array, complete, ended}
//   fake.problems   // every way the computer broke the protocol, in words
//   fake.commands   // the virtual packet types the computer sent, in order
//
// Behaviours: 'accept', 'refuse' (an error at the request to send),
// 'out-of-memory' (the memory-full error there), 'low-ram' (too little free
// RAM when asked), 'delay' (asks to wait before each answer), 'vanish' (gone
// after vanishAfterFragments fragments of the contents: transfers fail and a
// disconnect event fires), 'silent' (never answers), 'blocked' (another
// driver holds it: claiming its interface fails), 'denied' (the system
// refuses to open it), 'cancel' (the user closes the chooser).

import { domError, FakeUsbDevice } from './fake_usb_device.js';

const VENDOR_TI = 0x0451;
const ACK = [0xe0, 0x00];
const PING_MODE = [0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0xd0];
const DELAY_MICROSECONDS = 100000;
const VARIABLE_CONTENTS = 0x000d;

const bigEndian = (bytes, at, count) => {
  let value = 0;
  for (let i = 0; i < count; ++i) value = value * 256 + bytes[at + i];
  return value;
};
const toBigEndian = (value, count) => {
  const out = [];
  for (let i = count - 1; i >= 0; --i) out.push(Math.floor(value / 2 ** (8 * i)) % 256);
  return out;
};
const rawPacket = (type, data) => Uint8Array.from([...toBigEndian(data.length, 4), type, ...data]);

// The variable data a .8xp file carries, read from the published file
// layout: the entry's header length at 55, after the entry's header the data
// length again, then the data. What a calculator should receive.
export function variableDataOfFile(fileBytes) {
  const file = Uint8Array.from(fileBytes);
  const headerLength = file[55] | (file[56] << 8);
  const lengthAt = 57 + headerLength;
  const length = file[lengthAt] | (file[lengthAt + 1] << 8);
  return file.slice(lengthAt + 2, lengthAt + 2 + length);
}

export class FakeTi84PlusUsb extends EventTarget {
  constructor({
    behaviour = 'accept',
    productId = 0xe003,
    bufferSize = 250,
    freeRam = 24000,
    vanishAfterFragments = 3,
  } = {}) {
    super();
    this.settings = { behaviour, productId, bufferSize, freeRam, vanishAfterFragments };
    this.device = null;
    this.reset();
  }

  // Forgets what arrived; the next requestDevice gets a fresh calculator.
  reset() {
    this.received = {
      name: '',
      type: -1,
      archived: null,
      declaredSize: 0,
      contents: null,
      complete: false,
      ended: false,
    };
    this.problems = [];
    this.commands = [];
    this.requests = [];  // the filters of each requestDevice
    this.emptyTransfers = 0;
    this.delaysSent = 0;
  }

  setBehaviour(behaviour) {
    this.settings.behaviour = behaviour;
  }

  // ---- navigator.usb ----

  async requestDevice(options) {
    this.requests.push(options);
    const filters = options?.filters ?? [];
    const matches = filters.some(
      (f) => f.vendorId === VENDOR_TI && (f.productId === undefined || f.productId === this.settings.productId),
    );
    if (!matches) this.problems.push('the chooser was not asked for a TI-84 Plus');
    if (!matches || this.settings.behaviour === 'cancel')
      throw domError('No device selected.', 'NotFoundError');
    this.device = new FakeDevice(this);
    return this.device;
  }

  async getDevices() {
    return this.device ? [this.device] : [];
  }

  // ---- The calculator ----

  problem(what) {
    this.problems.push(what);
  }
}

// The calculator's USB device (fake_usb_device.js), and the calculator.
class FakeDevice extends FakeUsbDevice {
  constructor(usb) {
    const productId = usb.settings.productId;
    super(usb, {
      vendorId: VENDOR_TI,
      productId,
      productName: productId === 0xe008 ? 'TI-84 Plus Silver Edition' : 'TI-84 Plus',
      packetSize: 64,
    });
    this.fragmentsToSend = [];   // the calculator's own fragments, one per acknowledgement
    this.awaitingAck = false;
    this.bufferAgreed = false;
    this.incoming = [];          // the virtual packet being received
    this.fragmentsOfPacket = 0;
    this.contentsFragments = 0;
    this.waitingForEmptyTransfer = false;
  }

  queueRaw(type, data) {
    this.outbox.push(rawPacket(type, data));
    this.deliver();
  }

  // ---- The protocol ----

  onTransfer(bytes) {
    const usb = this.usb;
    if (this.behaviour === 'vanish' && this.contentsFragments >= this.settings.vanishAfterFragments)
      return this.vanish();
    if (this.outbox.length > 0) usb.problem('the computer wrote before reading what the calculator had to say');
    if (bytes.length === 0) {
      usb.emptyTransfers += 1;
      if (!this.waitingForEmptyTransfer) return usb.problem('an empty transfer where none belongs');
      this.waitingForEmptyTransfer = false;
      return this.finishIncoming();
    }
    if (this.waitingForEmptyTransfer) usb.problem('no empty transfer after a full last fragment');
    if (bytes.length < 5) return usb.problem('a transfer shorter than a raw packet header');
    const length = bigEndian(bytes, 0, 4);
    if (bytes.length !== 5 + length)
      return usb.problem(`a transfer of ${bytes.length} bytes holding a raw packet of ${length} data bytes`);
    this.onRaw(bytes[4], Array.from(bytes.subarray(5)));
  }

  onRaw(type, data) {
    const usb = this.usb;
    if (type === 1) {
      if (this.bufferAgreed) usb.problem('a second buffer size request');
      if (data.length !== 4) usb.problem('a buffer size request without its size');
      this.bufferAgreed = true;
      return this.queueRaw(2, toBigEndian(this.settings.bufferSize, 4));
    }
    if (!this.bufferAgreed) return usb.problem(`a raw packet of type ${type} before the buffer size`);
    if (type === 5) {
      if (data.length !== 2 || data[0] !== ACK[0] || data[1] !== ACK[1])
        usb.problem('an acknowledgement that is not E0 00');
      if (!this.awaitingAck) return usb.problem('an acknowledgement of nothing');
      this.awaitingAck = false;
      return this.sendNextFragment();
    }
    if (type !== 3 && type !== 4) return usb.problem(`a raw packet of type ${type}`);
    if (this.awaitingAck) usb.problem("a fragment before the calculator's fragment was acknowledged");
    this.onFragment(type, data);
  }

  onFragment(type, data) {
    const usb = this.usb;
    const size = this.settings.bufferSize;
    if (data.length > size) usb.problem(`a fragment of ${data.length} bytes, over the ${size} granted`);
    if (type === 3 && data.length !== size) usb.problem('a fragment with more to follow that is not full');
    const first = this.incoming.length === 0;
    this.incoming.push(...data);
    if (first && this.incoming.length < 6) {
      this.incoming = [];
      return usb.problem("a first fragment without the virtual packet's header");
    }
    this.fragmentsOfPacket = first ? 1 : this.fragmentsOfPacket + 1;
    if (bigEndian(this.incoming, 4, 2) === VARIABLE_CONTENTS) this.contentsFragments += 1;
    if (type === 3) return this.queueRaw(5, ACK);

    const declared = bigEndian(this.incoming, 0, 4);
    if (this.incoming.length - 6 !== declared)
      usb.problem(`a virtual packet of ${this.incoming.length - 6} bytes declared ${declared}`);
    // A full last fragment of a packet in several: the calculator waits for
    // an empty transfer before it acknowledges.
    if (this.fragmentsOfPacket > 1 && data.length === size) {
      this.waitingForEmptyTransfer = true;
      return;
    }
    this.finishIncoming();
  }

  finishIncoming() {
    const packet = this.incoming;
    this.incoming = [];
    this.queueRaw(5, ACK);
    this.onVirtual(bigEndian(packet, 4, 2), packet.slice(6));
  }

  onVirtual(type, payload) {
    const usb = this.usb;
    usb.commands.push(type);
    const delay = this.behaviour === 'delay';
    switch (type) {
      case 0x0001:
        if (payload.join() !== PING_MODE.join()) usb.problem('a ping that does not set the normal mode');
        return this.answer(0x0012, []);
      case 0x0007: {
        if (payload.length !== 4 || bigEndian(payload, 0, 2) !== 1 || bigEndian(payload, 2, 2) !== 0x000e)
          usb.problem('a parameter request other than the free RAM');
        const ram = this.behaviour === 'low-ram' ? 100 : this.settings.freeRam;
        if (delay) this.answerDelay();
        return this.answer(0x0008, [0x00, 0x01, 0x00, 0x0e, 0x00, 0x00, 0x08, ...toBigEndian(ram, 8)]);
      }
      case 0x000b:
        return this.onRequestToSend(payload);
      case VARIABLE_CONTENTS:
        if (!usb.received.name) usb.problem('contents without a request to send');
        if (payload.length !== usb.received.declaredSize)
          usb.problem(`contents of ${payload.length} bytes after a request for ${usb.received.declaredSize}`);
        usb.received.contents = Uint8Array.from(payload);
        usb.received.complete = true;
        if (delay) this.answerDelay();
        return this.answer(0xaa00, []);
      case 0xdd00:
        if (!usb.received.complete) usb.problem('the end of transmission before the contents');
        usb.received.ended = true;
        return undefined;
      default:
        return usb.problem(`an unexpected virtual packet ${type.toString(16)}`);
    }
  }

  onRequestToSend(p) {
    const usb = this.usb;
    // folder length, name length, name, NUL, size, mode, attribute count,
    // then each attribute as id, size, value.
    if (p[0] !== 0) return usb.problem('a request to send with a folder');
    const nameLength = p[1];
    let at = 2 + nameLength;
    if (p.length < at + 8 || p[at] !== 0) return usb.problem('a request to send cut short');
    const received = usb.received;
    received.name = String.fromCharCode(...p.slice(2, at));
    received.declaredSize = bigEndian(p, at + 1, 4);
    if (p[at + 5] !== 0x01) usb.problem('a request to send whose mode is not 01');
    const count = bigEndian(p, at + 6, 2);
    at += 8;
    const seen = new Set();
    for (let i = 0; i < count; ++i) {
      if (p.length < at + 4) return usb.problem('an attribute cut short');
      const id = bigEndian(p, at, 2);
      const size = bigEndian(p, at + 2, 2);
      at += 4;
      const value = p.slice(at, at + size);
      if (id === 0x0002 && size === 4 && value[0] === 0xf0 && value[1] === 0x07 && value[2] === 0x00) {
        received.type = value[3];
      } else if (id === 0x0003 && size === 1) {
        received.archived = value[0] !== 0;
      } else if (id !== 0x0008 || size !== 4) {
        usb.problem(`an unknown attribute ${id}`);
      }
      seen.add(id);
      at += size;
    }
    if (at !== p.length) usb.problem('bytes after the attributes');
    if (!seen.has(2) || !seen.has(3) || !seen.has(8)) usb.problem('an attribute missing');

    if (this.behaviour === 'refuse') return this.answer(0xee00, [0x00, 0x04]);
    if (this.behaviour === 'out-of-memory') return this.answer(0xee00, [0x00, 0x0c]);
    if (this.behaviour === 'delay') this.answerDelay();
    return this.answer(0xaa00, []);
  }

  answerDelay() {
    this.usb.delaysSent += 1;
    this.answer(0xbb00, toBigEndian(DELAY_MICROSECONDS, 4));
  }

  answer(type, payload) {
    const whole = [...toBigEndian(payload.length, 4), ...toBigEndian(type, 2), ...payload];
    const size = this.settings.bufferSize;
    for (let at = 0; at < whole.length; at += size) {
      const end = Math.min(whole.length, at + size);
      this.fragmentsToSend.push(rawPacket(end === whole.length ? 4 : 3, whole.slice(at, end)));
    }
    if (!this.awaitingAck) this.sendNextFragment();
  }

  sendNextFragment() {
    if (this.fragmentsToSend.length === 0) return;
    this.outbox.push(this.fragmentsToSend.shift());
    this.awaitingAck = true;
    this.deliver();
  }
}

// Puts a fake in the place of navigator.usb (in a page, before its scripts
// run) and returns it; the page's Send then talks to the fake.
export function installFakeTi84PlusUsb(options = {}, navigatorObject = globalThis.navigator) {
  const fake = new FakeTi84PlusUsb(options);
  Object.defineProperty(navigatorObject, 'usb', { value: fake, configurable: true });
  return fake;
}
