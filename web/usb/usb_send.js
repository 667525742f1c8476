// Sending a program file to a calculator through WebUSB: to a TI-84 Plus or
// TI-84 Plus Silver Edition on its own USB port, or to a TI-83, TI-83 Plus
// or TI-84 Plus through a SilverLink cable on its round link port. The
// protocols are the core's (classic/ and dusb/ behind sending/, reached
// through the Embind classes and enums of web/usb/send_binding.cpp, by
// name): this file only opens the device and carries the bytes the core
// asks for, and turns what the browser reports into a message.

// How long a read may take while stale bytes of an earlier use of a
// SilverLink are cleared at open.
const STALE_READ_MS = 50;
// At most this many stale reads: a cable that never stops talking is not
// ours to wait for.
const MAX_STALE_READS = 64;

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

// Sends fileBytes (a .83p or .8xp file's bytes) to a calculator the user
// picks. Options:
//   core: the page's WebAssembly module, with the SendSession class (required);
//   calculatorIndex: the calculator the file was made for (the core's
//     calculator table; default the one with its own USB port);
//   usb: navigator.usb, or a stand-in;
//   onProgress(percent): called as the program goes out;
//   onStep(step): 'choose' (the browser's chooser is open), 'connect' (a
//     calculator was chosen and is being opened), 'send' (the program goes out);
//   signal: an AbortSignal that stops the send (outcome 'stopped');
//   timeoutMs: how long one answer of the calculator may take;
//   setTimer/clearTimer: the clock, for tests (setTimeout/clearTimeout).
// Resolves to {outcome, message, said}, said being the message as its
// English template and values where the core gave it; outcome is one of 'sent', 'refused',
// 'out-of-memory', 'unplugged', 'no-answer', 'garbled', 'bad-file',
// 'wrong-calculator', 'colour-calculator', 'cancelled' (the user closed the
// chooser; message empty), 'stopped' (the signal stopped it; message
// empty), 'blocked' (a driver holds the device),
// 'open-failed', 'no-webusb', 'busy' (a send is under way). It never
// rejects, except without the core.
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
  if (!core || typeof core.SendSession !== 'function')
    throw new TypeError('sendProgram needs the WebAssembly core with its SendSession class');
  if (!usbAvailable(usb)) return { outcome: 'no-webusb', message: NO_WEBUSB_MESSAGE };
  if (sending) return { outcome: 'busy', message: BUSY_MESSAGE };

  const calculatorIndex = options.calculatorIndex ?? core.usbPortCalculatorIndex();
  const devices = arrayOf(core.sendDevicesFor(calculatorIndex));
  const bytes = fileBytes instanceof Uint8Array ? fileBytes : new Uint8Array(fileBytes);
  const session = new core.SendSession();
  sending = true;
  try {
    // A file that cannot go is turned away before the chooser opens.
    if (session.begin(bytes, calculatorIndex, devices[0].productId, '') !== core.SendOutcome.Sending)
      return result(session);
    onStep('choose');
    const opened = await openDevice(usb, devices, onStep);
    if (opened.result) return opened.result;
    const { device, where } = opened;
    const stop = stopped(signal);
    const link = { core, device, where, timeoutMs, setTimer, clearTimer, pendingRead: null, stop };
    let finished;
    try {
      if (session.begin(bytes, calculatorIndex, device.productId, device.productName ?? '') !==
          core.SendOutcome.Sending)
        return result(session);
      if (where.protocol === core.SendProtocol.Classic) await clearStaleBytes(link);
      onStep('send');
      finished = await drive(session, link, onProgress);
    } finally {
      await device.close().catch(() => {});
    }
    return finished ? result(session) : { outcome: 'stopped', message: '' };
  } finally {
    session.delete();
    sending = false;
  }
}

function arrayOf(list) {
  return Array.from({ length: list.length }, (_, i) => list[i]);
}

// The outcome, and its message filled in English and as the senders'
// table's template with its values, which the page translates.
function result(session) {
  const said = { template: session.messageTemplate(), values: session.messageValues() };
  return { outcome: session.outcomeName(), message: session.message(), said };
}

// The chooser, offering the devices that reach the chosen calculator, then
// open, the configuration, the interface. Returns {device, where} or
// {result} when that is as far as it went.
async function openDevice(usb, devices, onStep) {
  let device;
  try {
    device = await usb.requestDevice({
      filters: devices.map((d) => ({ vendorId: d.vendorId, productId: d.productId })),
    });
  } catch (error) {
    // NotFoundError: the user closed the chooser, or picked nothing.
    if (error?.name === 'NotFoundError') return { result: { outcome: 'cancelled', message: '' } };
    return { result: { outcome: 'open-failed', message: OPEN_FAILED_MESSAGE } };
  }
  const where = devices.find((d) => d.vendorId === device.vendorId && d.productId === device.productId);
  if (!where) return { result: { outcome: 'open-failed', message: OPEN_FAILED_MESSAGE } };
  onStep('connect');
  try {
    await device.open();
    if (device.configuration?.configurationValue !== where.configuration)
      await device.selectConfiguration(where.configuration);
    await device.claimInterface(where.interfaceNumber);
    return { device, where };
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

// A SilverLink used before may still hold bytes of that use: read them away
// until the cable is quiet, so that they are not taken for an answer.
async function clearStaleBytes(link) {
  for (let i = 0; i < MAX_STALE_READS; ++i) {
    const read = await transferIn(link, STALE_READ_MS);
    if (!read.bytes) return;
  }
}

// A promise that resolves when signal aborts, with whether it has.
function stopped(signal) {
  const promise = new Promise((resolve) =>
    signal?.addEventListener('abort', () => resolve({ stopped: true }), { once: true }));
  return { promise, get now() { return Boolean(signal?.aborted); } };
}

// Does what the core asks until it has finished (true), or until the send
// is stopped (false).
async function drive(session, link, onProgress) {
  const { SendAction, SendFailure } = link.core;
  let percent = -1;
  for (;;) {
    if (link.stop.now) return false;
    const action = session.next();
    if (action === SendAction.Finish) return true;
    if (action === SendAction.Write) {
      const ok = await transferOut(link, session.writeBytes());
      if (ok) session.written();
      else session.failed(SendFailure.TransferError);
    } else if (action === SendAction.Read) {
      const read = await transferIn(link, link.timeoutMs);
      if (read.bytes) session.received(read.bytes);
      else session.failed(read.timedOut ? SendFailure.Timeout : SendFailure.TransferError);
    } else if (action === SendAction.Wait) {
      await Promise.race([
        link.stop.promise,
        new Promise((resolve) => link.setTimer(resolve, session.waitMicroseconds() / 1000)),
      ]);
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

async function transferOut(link, bytes) {
  try {
    const result = await link.device.transferOut(link.where.endpointOut, bytes);
    return result.status === 'ok' && result.bytesWritten === bytes.length;
  } catch {
    return false;  // NetworkError, NotFoundError: the device went away
  }
}

// One bulk IN transfer of at most one USB packet (a short read is fine: the
// core takes bytes however they are cut), or a timeout. A read that timed
// out stays under way, and the next read takes its bytes: WebUSB cannot
// call one back.
async function transferIn(link, timeoutMs) {
  if (!link.pendingRead) {
    link.pendingRead = link.device.transferIn(link.where.endpointIn, link.where.packetSize).then(
      (result) => {
        if (result.status !== 'ok' || !result.data) return {};
        const view = result.data;
        return { bytes: new Uint8Array(view.buffer, view.byteOffset, view.byteLength) };
      },
      () => ({}),
    );
  }
  let timer;
  const timeout = new Promise((resolve) => {
    timer = link.setTimer(() => resolve({ timedOut: true }), timeoutMs);
  });
  try {
    const read = await Promise.race([link.pendingRead, timeout, link.stop?.promise ?? timeout]);
    if (!read.timedOut && !read.stopped) link.pendingRead = null;
    return read;
  } finally {
    link.clearTimer(timer);
  }
}
