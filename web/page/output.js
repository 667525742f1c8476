// Download and Send: the program file made by the core for the picture, the
// region, the greys and the settings as they stand, saved as NAME.83p or
// NAME.8xp, or sent to a TI-84 Plus over its USB cable (WebUSB).
import { sendProgram, usbAvailable, NO_WEBUSB_MESSAGE } from './usb/usb_send.js';

export class Output {
  constructor(page, facts, fixedSeed) {
    this.page = page;
    this.facts = facts;
    this.fixedSeed = fixedSeed;
    // The timers a send waits on: the browser's, unless a test puts in its
    // own. Wrapped, as the browser's own must be called on the window.
    this.clock = { setTimer: (run, ms) => setTimeout(run, ms), clearTimer: (timer) => clearTimeout(timer) };
    this.message = document.getElementById('output-message');
    this.progress = document.getElementById('send-progress');
    this.sendButton = document.getElementById('send');
    this.sendNote = document.getElementById('send-note');
    this.downloadButton = document.getElementById('download');
    this.downloadButton.addEventListener('click', () => this.download());
    this.sendButton.addEventListener('click', () => this.send());
    page.settings.onChange(() => this.showSendNote());
    this.showSendNote();
  }

  // The seed of the planes: fixed by the address, else the clock in whole
  // seconds, as the desktop tool takes it.
  get seed() {
    return this.fixedSeed ?? (Math.floor(Date.now() / 1000) >>> 0);
  }

  say(text, tone = '') {
    this.message.textContent = text;
    this.message.className = `message ${tone}`;
  }

  // The file's name and bytes, or null after saying why not.
  make() {
    const request = this.page.programRequest(this.seed);
    if (!request) {
      this.say(this.facts.messages.noImageLoaded, 'bad');
      return null;
    }
    const problem = this.page.settings.check();
    if (problem) {
      this.say(problem, 'bad');
      return null;
    }
    const made = this.page.core.makeProgram(request);
    if (made.reason !== undefined) {
      this.say(made.reason, 'bad');
      return null;
    }
    const row = this.facts.calculators[request.calculator];
    return { name: request.name, row, bytes: made.bytes.slice() };
  }

  runHint(program) {
    return `On the calculator, run it with ${program.row.runCommand}${program.name} (find it under 2nd CATALOG and PRGM).`;
  }

  download() {
    const program = this.make();
    if (!program) return;
    const fileName = `${program.name}.${program.row.extension}`;
    const url = URL.createObjectURL(new Blob([program.bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
    this.say(`Saved ${fileName}. Send it with TI Connect CE or TiLP and a link cable. ${this.runHint(program)}`, 'good');
  }

  // Why Send cannot be used as things stand, or "".
  sendObstacle() {
    if (!usbAvailable(navigator.usb)) return NO_WEBUSB_MESSAGE;
    return '';
  }

  // Which cables reach the chosen calculator, and what to have ready.
  showSendNote() {
    const row = this.page.settings.calculator;
    const cables = this.page.settings.calculatorIndex === this.facts.usbCalculator
      ? 'a TI-84 Plus or TI-84 Plus Silver Edition on its own USB cable, or on a SilverLink cable (TI-GRAPH LINK USB) in its round link port'
      : `a ${row.models} on a SilverLink cable (TI-GRAPH LINK USB) in its round link port`;
    this.sendNote.textContent = this.sendObstacle() ||
      `Send puts the program on ${cables}. Turn the calculator on at the home screen first.`;
  }

  async send() {
    const obstacle = this.sendObstacle();
    if (obstacle) {
      this.say(obstacle, 'bad');
      this.downloadButton.focus();
      return;
    }
    const program = this.make();
    if (!program) return;
    this.sendButton.disabled = true;
    this.progress.hidden = false;
    this.progress.value = 0;
    this.say('Sending...');
    try {
      const result = await sendProgram(program.bytes, {
        core: this.page.module,
        calculatorIndex: this.page.settings.calculatorIndex,
        usb: navigator.usb,
        onProgress: (percent) => { this.progress.value = percent; },
        ...this.clock,
      });
      // A chooser closed without a choice says nothing.
      this.say(result.message, result.outcome === 'sent' ? 'good' : 'bad');
      this.message.dataset.outcome = result.outcome;
    } finally {
      this.sendButton.disabled = false;
      this.progress.hidden = true;
    }
  }
}
