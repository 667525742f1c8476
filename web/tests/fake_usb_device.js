// What the page's fake USB devices share (fake_ti84plus_usb.js,
// fake_silverlink.js): the WebUSB USBDevice shape, opening it, its
// configuration and interface, bulk transfers in and out, and going away.
// A device's far end takes the computer's bytes in onTransfer(bytes) and
// puts its answers in this.outbox (an array of Uint8Array pieces); a read
// takes at most the read's length, the rest of one piece, and
// settings.readSize when that is set. The behaviours 'denied' (the system
// refuses to open it), 'blocked' (another driver holds it) and 'silent'
// (nothing is ever read) are the device's.

export const domError = (message, name) => new DOMException(message, name);

export class FakeUsbDevice {
  constructor(usb, { vendorId, productId, productName, packetSize }) {
    this.usb = usb;
    this.settings = usb.settings;
    this.vendorId = vendorId;
    this.productId = productId;
    this.productName = productName;
    this.manufacturerName = 'Texas Instruments Inc.';
    this.opened = false;
    this.configuration = null;
    this.configurations = [
      {
        configurationValue: 1,
        interfaces: [
          {
            interfaceNumber: 0,
            claimed: false,
            alternate: {
              alternateSetting: 0,
              interfaceClass: 0xff,
              endpoints: [
                { endpointNumber: 1, direction: 'in', type: 'bulk', packetSize },
                { endpointNumber: 2, direction: 'out', type: 'bulk', packetSize },
              ],
            },
          },
        ],
      },
    ];
    this.gone = false;
    this.outbox = [];         // pieces waiting for the computer's reads
    this.pendingRead = null;  // a read waiting for bytes: {resolve, reject, length}
  }

  get behaviour() {
    return this.settings.behaviour;
  }

  async open() {
    this.checkPresent();
    if (this.behaviour === 'denied') throw domError('Access denied.', 'SecurityError');
    this.opened = true;
  }

  async close() {
    this.opened = false;
    this.configurations[0].interfaces[0].claimed = false;
    if (this.pendingRead) {
      this.pendingRead.reject(domError('The transfer was cancelled.', 'AbortError'));
      this.pendingRead = null;
    }
  }

  async selectConfiguration(value) {
    this.checkOpen();
    if (value !== 1) this.usb.problem(`configuration ${value} selected, not 1`);
    this.configuration = this.configurations[0];
  }

  async claimInterface(number) {
    this.checkOpen();
    if (!this.configuration) this.usb.problem('an interface claimed before a configuration was selected');
    if (this.behaviour === 'blocked') throw domError('Unable to claim interface.', 'NetworkError');
    if (number !== 0) this.usb.problem(`interface ${number} claimed, not 0`);
    this.configurations[0].interfaces[0].claimed = true;
  }

  async releaseInterface() {
    this.configurations[0].interfaces[0].claimed = false;
  }

  async transferOut(endpoint, data) {
    this.checkReady(endpoint, 2);
    const bytes = data instanceof Uint8Array ? Uint8Array.from(data) : new Uint8Array(data.buffer ?? data);
    this.onTransfer(bytes);
    this.checkPresent();
    return { status: 'ok', bytesWritten: bytes.length };
  }

  transferIn(endpoint, length) {
    try {
      this.checkReady(endpoint, 1);
      this.checkPresent();
    } catch (error) {
      return Promise.reject(error);
    }
    if (this.pendingRead) this.usb.problem('a second read while one was waiting');
    return new Promise((resolve, reject) => {
      this.pendingRead = { resolve, reject, length };
      this.deliver();
    });
  }

  checkPresent() {
    if (this.gone) throw domError('A transfer error has occurred.', 'NetworkError');
  }

  checkOpen() {
    this.checkPresent();
    if (!this.opened) throw domError('The device must be opened first.', 'InvalidStateError');
  }

  checkReady(endpoint, expected) {
    this.checkOpen();
    if (!this.configurations[0].interfaces[0].claimed)
      throw domError('The specified endpoint is not part of a claimed interface.', 'NotFoundError');
    if (endpoint !== expected) this.usb.problem(`a transfer on endpoint ${endpoint}, not ${expected}`);
  }

  // Gone, as a pulled cable: transfers fail and a disconnect event fires.
  vanish() {
    this.gone = true;
    if (this.pendingRead) {
      this.pendingRead.reject(domError('A transfer error has occurred.', 'NetworkError'));
      this.pendingRead = null;
    }
    const event = new Event('disconnect');
    event.device = this;
    this.usb.dispatchEvent(event);
  }

  // Hands waiting bytes to a waiting read.
  deliver() {
    if (!this.pendingRead || this.outbox.length === 0 || this.behaviour === 'silent') return;
    const { resolve, length } = this.pendingRead;
    this.pendingRead = null;
    const piece = this.outbox[0];
    const part = piece.slice(0, Math.min(length, this.settings.readSize ?? Infinity));
    if (part.length === piece.length) this.outbox.shift();
    else this.outbox[0] = piece.slice(part.length);
    resolve({ status: 'ok', data: new DataView(part.buffer, part.byteOffset, part.byteLength) });
  }
}
