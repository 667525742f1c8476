// The ways a picture comes to the page: the file chooser, a drop anywhere, a
// paste, and a tap on the empty picture area; and what the page says of the
// opening (its busy steps and its message).
import { element } from './dom.js';
import { messages, said } from './messages.js';
import { write } from './i18n.js';

// The opening of pictures: the file chooser, a drop anywhere, a paste, and a
// tap on the empty picture area. Works from the start: a picture given
// before the core has loaded opens once it has.
export class Opener {
  constructor() {
    this.input = element('picture', HTMLInputElement);
    this.message = element('open-message', HTMLElement);
    this.busy = element('open-busy', HTMLElement);
    this.step = element('open-step', HTMLElement);
    this.stage = element('stage', HTMLElement);
    /** @type {((file: Blob, name: string) => Promise<void>) | null} */
    this.open = null;
    /** @type {{ file: Blob, name: string } | null} */
    this.waiting = null;
    /** @type {Blob | null} */
    this.shownFile = null;
    this.wire();
  }

  // The page is ready: open whatever came before.
  attach(open) {
    this.open = open;
    if (this.waiting) open(this.waiting.file, this.waiting.name);
    this.waiting = null;
  }

  give(file, name) {
    if (this.open) {
      this.open(file, name);
      return;
    }
    this.waiting = { file, name };
    this.say([said(messages.waitingForCore, { name })]);
  }

  /**
   * @param {import('./messages.js').Said[]} message the sentences, one after the other
   * @param {string} [tone]
   */
  say(message, tone = '') {
    write(this.message, ...message);
    this.message.className = `message ${tone}`;
  }

  /** @param {import('./messages.js').Said | null} step none when no longer busy */
  showBusy(step) {
    this.busy.hidden = step === null;
    write(this.step, step);
    this.stage.classList.toggle('busy', step !== null);
  }

  // The file chooser shows the open picture's file, however it came.
  showFile(file) {
    this.shownFile = file;
    const list = new DataTransfer();
    if (file instanceof File) list.items.add(file);
    this.input.files = list.files;
  }

  wire() {
    this.input.addEventListener('change', () => {
      const file = this.input.files?.[0];
      if (file) this.give(file, file.name);
    });
    // Emptied as the chooser opens, so that the same file chosen again opens
    // again; a closed chooser leaves the open picture's name.
    this.input.addEventListener('click', () => { this.input.value = ''; });
    this.input.addEventListener('cancel', () => this.showFile(this.shownFile));
    this.stage.addEventListener('click', () => {
      if (this.stage.classList.contains('empty')) this.input.click();
    });
    document.addEventListener('paste', (event) => {
      const item = [...(event.clipboardData?.items || [])].find((i) => i.kind === 'file');
      if (!item) return;
      event.preventDefault();
      this.give(item.getAsFile(), messages.pastedName);
    });
    document.addEventListener('dragover', (event) => {
      if (![...event.dataTransfer.types].includes('Files')) return;
      event.preventDefault();
      this.stage.classList.add('dropping');
    });
    document.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) this.stage.classList.remove('dropping');
    });
    document.addEventListener('drop', (event) => {
      const file = event.dataTransfer?.files[0];
      this.stage.classList.remove('dropping');
      if (!file) return;
      event.preventDefault();
      this.give(file, file.name);
    });
  }
}
