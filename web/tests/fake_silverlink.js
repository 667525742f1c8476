// A fake SilverLink cable with a TI-83 or a TI-83 Plus on its round plug,
// behind a stand-in for navigator.usb, for the page's tests (in the browser,
// and under node). The cable carries the classic link protocol's bytes
// unchanged in 32-byte bulk packets; the calculator plays its side of a
// silent send from TI's link guides, apart from the page's own code: it
// checks every packet's machine ID, checksum and place in the exchange, and
// records the variable that arrived.
//
//   const fake = new FakeSilverLink({ calculator: 'ti83', behaviour: 'skip' });
//   fake.received   // {header, data, ended}: Uint8Arrays, and whether EOT came
//   fake.problems   // every way the computer broke the protocol, in words
//
// Behaviours: 'accept', 'exit', 'skip', 'full' (SKIP/EXIT with code 01h, 02h
// or 03h), 'err-once' (asks for the data again once), 'silent' (never
// answers), 'vanish' (gone when the data comes: transfers fail), 'nonsense'
// (answers the header with CTS where the ACK belongs), 'blocked' (another
// driver holds the cable), 'cancel' (the user closes the chooser).
// readSize: the most bytes one read returns (1 to 32); staleBytes: bytes
// left in the cable by an earlier use, there when it is opened.

import { domError, FakeUsbDevice } from './fake_usb_device.js';

const VENDOR_TI = 0x0451;
const SILVERLINK = 0xe001;
const PACKET_SIZE = 32;
const CTS = 0x09, DATA = 0x15, SKIP = 0x36, ACK = 0x56, ERR = 0x5a, EOT = 0x92, RTS = 0xc9;
const CODES = { exit: 0x01, skip: 0x02, full: 0x03 };

const sum = (bytes) => bytes.reduce((total, b) => total + b, 0) & 0xffff;
const hex = (value) => value.toString(16).toUpperCase().padStart(2, '0') + 'h';

export class FakeSilverLink extends EventTarget {
  constructor({ calculator = 'ti83plus', behaviour = 'accept', readSize = PACKET_SIZE, staleBytes = [] } = {}) {
    super();
    this.settings = { plus: calculator !== 'ti83', behaviour, readSize, staleBytes };
    this.device = null;
    this.reset();
  }

  reset() {
    this.received = { header: null, data: null, ended: false };
    this.problems = [];
    this.requests = [];
    this.dataSends = 0;
  }

  async requestDevice(options) {
    this.requests.push(options);
    const matches = (options?.filters ?? []).some(
      (f) => f.vendorId === VENDOR_TI && (f.productId === undefined || f.productId === SILVERLINK),
    );
    if (!matches) this.problems.push('the chooser was not asked for a SilverLink');
    if (!matches || this.settings.behaviour === 'cancel') throw domError('No device selected.', 'NotFoundError');
    this.device = new FakeCable(this);
    return this.device;
  }

  async getDevices() {
    return this.device ? [this.device] : [];
  }

  problem(what) {
    this.problems.push(what);
  }
}

// The cable's USB device (fake_usb_device.js), and the calculator at its
// far end.
class FakeCable extends FakeUsbDevice {
  constructor(link) {
    super(link, {
      vendorId: VENDOR_TI,
      productId: SILVERLINK,
      productName: 'TI-GRAPH LINK USB',
      packetSize: PACKET_SIZE,
    });
    if (this.settings.staleBytes.length > 0) this.outbox.push(Uint8Array.from(this.settings.staleBytes));
    this.pending = [];  // the computer's bytes not yet a whole packet
    this.step = 'header';
  }

  onTransfer(bytes) {
    if (this.outbox.length > 0) this.usb.problem('the computer wrote before reading what the cable held');
    this.pending.push(...bytes);
    this.takePackets();
  }

  transferIn(endpoint, length) {
    if (length > PACKET_SIZE) this.usb.problem(`a read of ${length} bytes, more than one packet`);
    return super.transferIn(endpoint, length);
  }

  // ---- The calculator ----

  answer(command, data = []) {
    const id = this.settings.plus ? 0x73 : 0x83;
    const packet = [id, command, data.length & 0xff, data.length >> 8];
    if (data.length > 0) packet.push(...data, sum(data) & 0xff, sum(data) >> 8);
    this.outbox.push(Uint8Array.from(packet));
    this.deliver();
  }

  takePackets() {
    const expectedId = this.settings.plus ? 0x23 : 0x03;
    while (this.pending.length >= 4 && !this.gone) {
      const [id, command, low, high] = this.pending;
      const hasData = command === RTS || command === DATA;
      const length = hasData ? low | (high << 8) : 0;
      const size = hasData ? 6 + length : 4;
      if (this.pending.length < size) return;
      const packet = this.pending.splice(0, size);
      if (id !== expectedId) this.usb.problem(`machine ID ${hex(id)}, not ${hex(expectedId)}`);
      const data = packet.slice(4, 4 + length);
      if (hasData && (packet[4 + length] | (packet[5 + length] << 8)) !== sum(data))
        this.usb.problem(`a bad checksum in packet ${hex(command)}`);
      this.onPacket(command, Uint8Array.from(data));
    }
  }

  onPacket(command, data) {
    const behaviour = this.settings.behaviour;
    const expect = (wanted) => {
      if (command !== wanted) this.usb.problem(`packet ${hex(command)} where ${hex(wanted)} belongs`);
      return command === wanted;
    };
    switch (this.step) {
      case 'header':
        if (!expect(RTS)) return;
        if (data.length !== (this.settings.plus ? 13 : 11)) this.usb.problem(`a header of ${data.length} bytes`);
        this.usb.received.header = data;
        if (behaviour === 'silent') return;
        if (behaviour === 'nonsense') {
          this.step = 'over';
          return this.answer(CTS);
        }
        this.answer(ACK);
        if (behaviour in CODES) {
          this.answer(SKIP, [CODES[behaviour]]);
          this.step = 'refused';
        } else {
          this.answer(CTS);
          this.step = 'ack';
        }
        return;
      case 'refused':
        if (expect(ACK)) this.step = 'over';
        return;
      case 'ack':
        if (expect(ACK)) this.step = 'data';
        return;
      case 'data':
        if (!expect(DATA)) return;
        this.usb.dataSends += 1;
        if (behaviour === 'vanish') return this.vanish();
        if (behaviour === 'err-once' && this.usb.dataSends === 1) return this.answer(ERR);
        this.usb.received.data = data;
        this.answer(ACK);
        this.step = 'end';
        return;
      case 'end':
        if (!expect(EOT)) return;
        this.usb.received.ended = true;
        this.answer(ACK);
        this.step = 'over';
        return;
      default:
        this.usb.problem(`packet ${hex(command)} after the exchange was over`);
        return undefined;
    }
  }
}

// The variable's data of a program file (.83p or .8xp), as the calculator
// must receive it: after the entry's header and the data length again.
export function classicDataOfFile(fileBytes) {
  const headerLength = fileBytes[55] | (fileBytes[56] << 8);
  const at = 57 + headerLength;
  const length = fileBytes[at] | (fileBytes[at + 1] << 8);
  return fileBytes.slice(at + 2, at + 2 + length);
}

// Puts a fake in the place of navigator.usb and returns it.
export function installFakeSilverLink(options = {}, navigatorObject = globalThis.navigator) {
  const fake = new FakeSilverLink(options);
  Object.defineProperty(navigatorObject, 'usb', { value: fake, configurable: true });
  return fake;
}
