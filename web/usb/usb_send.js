// Sending a program file to a TI-84 Plus or TI-84 Plus Silver Edition on
// its own USB port, through WebUSB. The protocol is the core's (dusb/,
// compiled into the page's WebAssembly module with web/usb/dusb_binding.cpp):
// this file only opens the calculator and carries the bytes the core asks
// for, and turns what the browser reports into a message.

const DEFAULT_PACKET_SIZE = 64;  // full-speed bulk

// The core's outcomes (dusb::Outcome), by name, and the page's own.
const CORE_OUTCOMES = {
  1: 'sent',
  2: 'refused',
  3: 'out-of-memory',
  4: 'unplugged',
  5: 'no-answer',
  6: 'bad-file',
  7: 'wrong-calculator',
  8: 'garbled',
};
const ACTION = { write: 1, read: 2, wait: 3, finish: 4 };
const FAILURE = { transfer: 1, timeout: 2 };

export const NO_WEBUSB_MESSAGE =
  'This browser cannot reach a calculator over USB. Use Chrome or Edge (on a computer, a ' +
  'Chromebook or an Android phone), or download the program and send it with TI Connect.';
export const DRIVER_MESSAGE =
  'The browser may not use the calculator: another program or driver holds it. Close TI ' +
  'Connect and send again. On Windows, if that does not help, install the WinUSB driver for ' +
  'the calculator with Zadig (zadig.akeo.ie). On Linux, install the libticables2 package, whose ' +
  'rules let you use TI calculators. Then unplug the calculator, plug it in again, and send again.';
export const BUSY_MESSAGE = 'A program is already on its way to the calculator: wait for it.';
export const OPEN_FAILED_MESSAGE =
  'The calculator could not be opened. Unplug it, plug it in again, and send again.';

// The core holds one send at a time.
let sending = false;

// Whether this browser has WebUSB at all (Firefox and Safari do not).
export function usbAvailable(usb = globalThis.navigator?.usb) {
  return Boolean(usb && typeof usb.requestDevice === 'function');
}

// Sends fileBytes (a .8xp file's bytes) to a calculator the user picks.
// Options:
//   core: the page's WebAssembly module, with the dusb_* exports (required);
//   usb: navigator.usb, or a stand-in;
//   onProgress(percent): called as the program goes out;
//   onStep(step): 'choose' (the browser's chooser is open), 'connect' (a
//     calculator was chosen and is being opened), 'send' (the program goes out);
//   signal: an AbortSignal that stops the send (outcome 'stopped');
//   timeoutMs: how long one answer of the calculator may take;
//   setTimer/clearTimer: the clock, for tests (setTimeout/clearTimeout).
// Resolves to {outcome, message}; outcome is one of 'sent', 'refused',
// 'out-of-memory', 'unplugged', 'no-answer', 'garbled', 'bad-file',
// 'wrong-calculator', 'cancelled' (the user closed the chooser; message
// empty), 'stopped' (the signal stopped it; message empty), 'blocked' (a driver holds the calculator), 'open-failed',
// 'no-webusb', 'busy' (a send is under way). It never rejects, except
// without the core.
export async function sendProgram(fileBytes, options = {}) {
  const {
    core,
    usb = globalThis.navigator?.usb,
    onProgress = () => {},
    onStep = () => {},
    signal = undefined,
    timeoutMs = 5000,
    setTimer = (run, ms) => globalThis.setTimeout(run, ms),
    clearTimer = (timer) => globalThis.clearTimeout(timer),
  } = options;
  if (!usbAvailable(usb)) return { outcome: 'no-webusb', message: NO_WEBUSB_MESSAGE };
  if (sending) return { outcome: 'busy', message: BUSY_MESSAGE };

  const session = new CoreSession(core);
  sending = true;
  try {
    const refusal = session.begin(fileBytes);
    if (refusal) return refusal;
    const where = session.device();
    onStep('choose');
    const opened = await openCalculator(usb, where, onStep);
    if (opened.result) return opened.result;
    const link = { device: opened.device, where, timeoutMs, setTimer, clearTimer, stop: stopped(signal) };
    let finished;
    try {
      onStep('send');
      finished = await drive(session, link, onProgress);
    } finally {
      await opened.device.close().catch(() => {});
    }
    return finished ? session.result() : { outcome: 'stopped', message: '' };
  } finally {
    session.end();
    sending = false;
  }
}

// The chooser, then open, the configuration, the interface. Returns {device}
// or {result} when that is as far as it went.
async function openCalculator(usb, where, onStep) {
  let device;
  try {
    device = await usb.requestDevice({ filters: where.filters });
  } catch (error) {
    // NotFoundError: the user closed the chooser, or picked nothing.
    if (error?.name === 'NotFoundError') return { result: { outcome: 'cancelled', message: '' } };
    return { result: { outcome: 'open-failed', message: OPEN_FAILED_MESSAGE } };
  }
  onStep('connect');
  try {
    await device.open();
    if (device.configuration?.configurationValue !== where.configuration)
      await device.selectConfiguration(where.configuration);
    await device.claimInterface(where.interface);
    return { device };
  } catch (error) {
    await device.close().catch(() => {});
    // A driver of another program holding the device shows as SecurityError
    // (access denied) or NetworkError (unable to claim the interface).
    const blocked = error?.name === 'SecurityError' || error?.name === 'NetworkError';
    return {
      result: blocked
        ? { outcome: 'blocked', message: DRIVER_MESSAGE }
        : { outcome: 'open-failed', message: OPEN_FAILED_MESSAGE },
    };
  }
}

// A promise that resolves when signal aborts, with whether it has.
function stopped(signal) {
  const promise = new Promise((resolve) => signal?.addEventListener('abort', () => resolve({ stopped: true }), { once: true }));
  return { promise, get now() { return Boolean(signal?.aborted); } };
}

// Does what the core asks until it has finished (true), or until the send
// is stopped (false).
async function drive(session, link, onProgress) {
  let percent = -1;
  const packetSize = inPacketSize(link.device, link.where);
  for (;;) {
    if (link.stop.now) return false;
    const action = session.next();
    if (action === ACTION.finish) return true;
    if (action === ACTION.write) {
      const ok = await transferOut(link, session.writeBytes());
      if (ok) session.written();
      else session.failed(FAILURE.transfer);
    } else if (action === ACTION.read) {
      const read = await transferIn(link, packetSize);
      if (read.bytes) session.received(read.bytes);
      else session.failed(read.timedOut ? FAILURE.timeout : FAILURE.transfer);
    } else if (action === ACTION.wait) {
      await Promise.race([link.stop.promise, new Promise((resolve) => link.setTimer(resolve, session.waitMicroseconds() / 1000))]);
      session.waited();
    } else {
      return true;
    }
    if (session.percent() !== percent) {
      percent = session.percent();
      onProgress(percent);
    }
  }
}

// The size of the IN endpoint's packets: one read takes at most one.
function inPacketSize(device, where) {
  const chosen = device.configuration?.interfaces?.find((i) => i.interfaceNumber === where.interface);
  const endpoints = chosen?.alternate?.endpoints ?? [];
  const endpoint = endpoints.find((e) => e.direction === 'in' && e.endpointNumber === where.endpointIn);
  return endpoint?.packetSize || DEFAULT_PACKET_SIZE;
}

async function transferOut(link, bytes) {
  try {
    const result = await link.device.transferOut(link.where.endpointOut, bytes);
    return result.status === 'ok' && result.bytesWritten === bytes.length;
  } catch {
    return false;  // NetworkError, NotFoundError: the calculator went away
  }
}

// One bulk IN transfer of at most one USB packet, or a timeout.
async function transferIn(link, packetSize) {
  let timer;
  const timeout = new Promise((resolve) => {
    timer = link.setTimer(() => resolve({ timedOut: true }), link.timeoutMs);
  });
  const transfer = link.device.transferIn(link.where.endpointIn, packetSize).then(
    (result) => {
      if (result.status !== 'ok' || !result.data) return {};
      const view = result.data;
      return { bytes: new Uint8Array(view.buffer, view.byteOffset, view.byteLength) };
    },
    () => ({}),
  );
  try {
    return await Promise.race([transfer, timeout, link.stop.promise]);
  } finally {
    link.clearTimer(timer);
  }
}

// The core's send session, through its C exports.
class CoreSession {
  constructor(core) {
    if (!core || typeof core._dusb_begin !== 'function')
      throw new TypeError('sendProgram needs the WebAssembly core with the dusb_* exports');
    this.core = core;
  }
  // Which devices to offer in the chooser, and where the protocol runs.
  device() {
    const c = this.core;
    const filters = [];
    for (let i = 0; i < c._dusb_product_count(); ++i)
      filters.push({ vendorId: c._dusb_vendor_id(), productId: c._dusb_product_id(i) });
    return {
      filters,
      configuration: c._dusb_configuration(),
      interface: c._dusb_interface(),
      endpointOut: c._dusb_endpoint_out(),
      endpointIn: c._dusb_endpoint_in(),
    };
  }
  copyIn(bytes) {
    const at = this.core._dusb_buffer(bytes.length);
    this.core.HEAPU8.set(bytes, at);
  }
  begin(fileBytes) {
    const bytes = fileBytes instanceof Uint8Array ? fileBytes : new Uint8Array(fileBytes);
    this.copyIn(bytes);
    return this.core._dusb_begin(bytes.length) === 0 ? null : this.result();
  }
  next() {
    return this.core._dusb_next();
  }
  writeBytes() {
    const at = this.core._dusb_write_data();
    const size = this.core._dusb_write_size();
    return this.core.HEAPU8.slice(at, at + size);  // a copy: the memory may move
  }
  written() {
    this.core._dusb_written();
  }
  received(bytes) {
    this.copyIn(bytes);
    this.core._dusb_received(bytes.length);
  }
  waitMicroseconds() {
    return this.core._dusb_wait_microseconds() >>> 0;
  }
  waited() {
    this.core._dusb_waited();
  }
  failed(failure) {
    this.core._dusb_failed(failure);
  }
  percent() {
    return this.core._dusb_percent();
  }
  result() {
    const size = this.core._dusb_message_size();
    const at = this.core._dusb_message();
    const message = new TextDecoder().decode(this.core.HEAPU8.slice(at, at + size));
    return { outcome: CORE_OUTCOMES[this.core._dusb_outcome()] ?? 'garbled', message };
  }
  end() {
    this.core._dusb_end();
  }
}
