// Download and Send: the program file made by the core for the picture, the
// region, the greys and the settings as they stand, saved as NAME.83p or
// NAME.8xp, or sent to the calculator. Send shows each step in a dialog with
// Cancel; the sender itself is handed in (see Sender below).
import { element } from './dom.js';
import { write } from './i18n.js';
import { messages, said } from './messages.js';

/**
 * What Send talks to: whether it can send here, why not, and the send
 * itself, which reports its steps ('choose', 'connect', 'send') and
 * progress, stops when the signal aborts, and resolves to an outcome
 * ('sent', 'cancelled' when the chooser was closed, 'stopped', or a failure)
 * with a message in words: its English template and values where the
 * sender gives them (said), else filled in English (message).
 * @typedef {{ template: string, values: Record<string, string | number> }} Said
 * @typedef {{
 *   available: () => boolean,
 *   unavailableMessage: string,
 *   send: (bytes: Uint8Array, options: {
 *     calculatorIndex: number,
 *     onStep: (step: string) => void, onProgress: (percent: number) => void,
 *     signal: AbortSignal, setTimer: Function, clearTimer: Function,
 *   }) => Promise<{ outcome: string, message: string, said?: Said }>,
 * }} Sender
 */

/**
 * @typedef {{ bytes?: Uint8Array, reason?: string }} Made
 * @typedef {{
 *   facts: any,
 *   settings: import('./settings.js').Settings,
 *   request: (seed: number) => object | null,
 *   makeProgram: (request: object) => Made,
 *   settled: () => Promise<void>,
 *   sender: Sender,
 *   fixedSeed: number | null,
 * }} OutputParts
 */

const STEPS = ['choose', 'connect', 'send', 'done'];

export class Output {
  /** @param {OutputParts} parts */
  constructor({ facts, settings, request, makeProgram, settled, sender, fixedSeed }) {
    this.facts = facts;
    this.settings = settings;
    this.request = request;
    this.makeProgram = makeProgram;
    this.settled = settled;
    this.sender = sender;
    this.fixedSeed = fixedSeed;
    // The timers a send waits on: the browser's, unless a test puts in its
    // own. Wrapped, as the browser's own must be called on the window.
    this.clock = { setTimer: (run, ms) => setTimeout(run, ms), clearTimer: (timer) => clearTimeout(timer) };
    this.message = element('output-message', HTMLElement);
    this.sendNote = element('send-note', HTMLElement);
    this.downloadButton = element('download', HTMLButtonElement);
    this.sendButton = element('send', HTMLButtonElement);
    this.dialog = element('send-dialog', HTMLDialogElement);
    this.progress = element('send-progress', HTMLProgressElement);
    this.status = element('send-status', HTMLElement);
    this.cancelButton = element('send-cancel', HTMLButtonElement);
    this.closeButton = element('send-close', HTMLButtonElement);
    /** @type {AbortController | null} */
    this.sending = null;
    this.downloadButton.addEventListener('click', () => this.download());
    this.sendButton.addEventListener('click', () => this.send());
    this.cancelButton.addEventListener('click', () => this.cancel());
    this.closeButton.addEventListener('click', () => this.dialog.close());
    // Escape while sending stops the send rather than hiding it.
    this.dialog.addEventListener('cancel', (event) => {
      if (!this.sending) return;
      event.preventDefault();
      this.cancel();
    });
    settings.onChange(() => this.showSendNote());
    this.showSendNote();
  }

  // The seed of the planes: fixed by the address, else the clock in whole
  // seconds, as the desktop tool takes it.
  get seed() {
    return this.fixedSeed ?? (Math.floor(Date.now() / 1000) >>> 0);
  }

  /**
   * @param {(Said | null)[]} message the sentences, one after the other
   * @param {string} [tone]
   * @param {string} [outcome]
   */
  say(message, tone = '', outcome = '') {
    write(this.message, ...message);
    this.message.className = `message ${tone}`;
    if (outcome) this.message.dataset.outcome = outcome;
    else delete this.message.dataset.outcome;
  }

  // The file's name, the core's row and the bytes, or null after saying why not.
  make() {
    if (this.settings.calculatorIndex < 0) {
      this.say([said(messages.chooseCalculator)], 'bad');
      this.settings.focusCalculator();
      return null;
    }
    const request = this.request(this.seed);
    if (!request) {
      this.say([said(this.facts.messages.noImageLoaded)], 'bad');
      return null;
    }
    const problem = this.settings.check();
    if (problem) {
      this.say([said(problem)], 'bad');
      return null;
    }
    const made = this.makeProgram(request);
    if (made.reason !== undefined) {
      this.say([said(made.reason)], 'bad');
      return null;
    }
    const row = this.facts.calculators[this.settings.calculatorIndex];
    return { name: this.settings.values.name, row, bytes: made.bytes.slice() };
  }

  runHint(program) {
    const command = program.row.runCommand;
    return said(messages.runHint, { command: `${command}${program.name}`, catalogCommand: command.replace('prgm', '') });
  }

  async download() {
    await this.settled();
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
    this.say([said(messages.saved, { file: fileName }), this.runHint(program)], 'good', 'saved');
    this.message.scrollIntoView({ block: 'nearest' });
  }

  // Why Send cannot be used as things stand, or null.
  sendObstacle() {
    if (!this.settings.model) return said(messages.chooseCalculator);
    if (!this.sender.available()) return said(this.sender.unavailableMessage);
    return null;
  }

  // Which cables reach the chosen calculator, and what to have ready.
  showSendNote() {
    const obstacle = this.settings.model && this.sendObstacle();
    if (obstacle) {
      write(this.sendNote, obstacle);
    } else if (!this.settings.model) {
      write(this.sendNote, said(messages.sendNote));
    } else {
      const ownUsb = this.settings.calculatorIndex === this.facts.usbCalculator;
      const models = this.facts.calculators[this.settings.calculatorIndex].models;
      write(this.sendNote, ownUsb ? said(messages.sendNoteOwnUsb) : said(messages.sendNoteSilverLink, { models }));
    }
  }

  async send() {
    const obstacle = this.sendObstacle();
    if (obstacle) {
      this.say([obstacle], 'bad');
      if (this.settings.model) this.downloadButton.focus();
      else this.settings.focusCalculator();
      return;
    }
    await this.settled();
    const program = this.make();
    if (!program) return;
    this.sending = new AbortController();
    this.sendButton.disabled = true;
    this.say([]);
    this.openDialog();
    try {
      const result = await this.sender.send(program.bytes, {
        calculatorIndex: this.settings.calculatorIndex,
        onStep: (step) => this.showStep(step),
        onProgress: (percent) => this.showProgress(percent),
        signal: this.sending.signal,
        ...this.clock,
      });
      this.showOutcome(result, program);
    } finally {
      this.sending = null;
      this.sendButton.disabled = false;
    }
  }

  cancel() {
    if (!this.sending) return;
    this.sending.abort();
    write(this.status, said(messages.stepCancelling));
  }

  openDialog() {
    this.cancelButton.hidden = false;
    this.closeButton.hidden = true;
    this.progress.value = 0;
    this.status.className = 'message';
    this.showStep('choose');
    if (!this.dialog.open) this.dialog.showModal();
    this.cancelButton.focus();
  }

  showStep(step) {
    for (const item of this.dialog.querySelectorAll('[data-step]')) {
      const at = STEPS.indexOf(item.getAttribute('data-step'));
      item.classList.toggle('done', at < STEPS.indexOf(step));
      if (at === STEPS.indexOf(step)) item.setAttribute('aria-current', 'step');
      else item.removeAttribute('aria-current');
    }
    this.dialog.dataset.step = step;
    if (step === 'choose') write(this.status, said(messages.stepChoose));
    if (step === 'connect') write(this.status, said(messages.stepConnect));
    if (step === 'send') this.showProgress(0);
  }

  showProgress(percent) {
    this.progress.value = percent;
    if (!this.sending?.signal.aborted) write(this.status, said(messages.stepSend, { percent }));
  }

  // The sender's message as template and values where it gives them.
  outcomeMessage({ outcome, message, said: told }, program) {
    if (outcome === 'cancelled') return said(messages.chooserClosed);
    if (outcome === 'stopped') return said(messages.stopped);
    if (told) return told;
    if (message) return said(message);
    return outcome === 'sent' ? this.runHint(program) : null;
  }

  showOutcome(result, program) {
    const sent = result.outcome === 'sent';
    const message = this.outcomeMessage(result, program);
    // A failed send stays at the step it reached.
    if (sent) this.showStep('done');
    this.dialog.dataset.outcome = result.outcome;
    write(this.status, message);
    this.status.className = `message ${sent ? 'good' : 'bad'}`;
    this.cancelButton.hidden = true;
    this.closeButton.hidden = false;
    this.closeButton.focus();
    this.say([message], sent ? 'good' : 'bad', result.outcome);
  }
}
