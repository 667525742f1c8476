// Download and Send: the program file made by the core for the picture, the
// region, the greys and the settings as they stand, saved as NAME.83p or
// NAME.8xp, or sent to a TI-84 Plus over its USB cable (WebUSB).
const USB_MODULE = './usb/send.js';
// The calculator row whose files a TI-84 Plus takes over USB.
const USB_CALCULATOR_ID = 'ti83plus';

export class Output {
  constructor(page, facts, fixedSeed) {
    this.page = page;
    this.facts = facts;
    this.fixedSeed = fixedSeed;
    this.message = document.getElementById('output-message');
    this.progress = document.getElementById('send-progress');
    this.sendButton = document.getElementById('send');
    this.sendNote = document.getElementById('send-note');
    this.downloadButton = document.getElementById('download');
    // Loaded with the page, so that nothing is fetched later.
    this.usb = import(USB_MODULE).catch(() => null);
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
    const row = this.page.settings.calculator;
    if (row.id !== USB_CALCULATOR_ID)
      return `The ${row.models} has no USB port: use Download, then send the file with TI Connect CE or TiLP and a link cable.`;
    if (!('usb' in navigator))
      return 'This browser cannot reach USB devices. Use Chrome or Edge for Send, or use Download and send the file with TI Connect CE.';
    return '';
  }

  showSendNote() {
    const obstacle = this.sendObstacle();
    this.sendNote.textContent = obstacle ||
      'Send puts the program on a TI-84 Plus or TI-84 Plus Silver Edition on its USB cable. A TI-83 Plus has no USB port: use Download.';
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
    const usb = await this.usb;
    if (!usb) {
      this.say('Send is not available in this copy of the page: use Download.', 'bad');
      return;
    }
    this.sendButton.disabled = true;
    this.progress.hidden = false;
    this.progress.value = 0;
    this.say('Sending...');
    try {
      const result = await usb.sendProgram(program.bytes, {
        usb: navigator.usb,
        onProgress: (fraction) => { this.progress.value = fraction; },
      });
      const sent = result.outcome === 'sent';
      this.say(sent ? `${result.message} ${this.runHint(program)}` : result.message, sent ? 'good' : 'bad');
    } catch (error) {
      this.say(`Not sent: ${error.message}`, 'bad');
    } finally {
      this.sendButton.disabled = false;
      this.progress.hidden = true;
    }
  }
}
