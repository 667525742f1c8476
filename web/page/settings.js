// The program's settings: its name, how it ends (after some seconds, or at
// Enter or Clear) and the calculator it is for, with the core's limits and
// messages, remembered in this browser. The calculator is asked, never
// assumed: until the user picks one, no program is made.
import { element } from './dom.js';
import { write } from './i18n.js';
import { messages, said } from './messages.js';

const STORE_KEY = 'quorvane.settings';

export class Settings {
  /**
   * @param {any} facts the core's facts
   * @param {(name: string, endByTime: boolean, seconds: number) => string} checkSettings
   * @param {Storage} storage
   */
  constructor(facts, checkSettings, storage) {
    this.facts = facts;
    this.checkSettings = checkSettings;
    this.storage = storage;
    this.nameBox = element('name', HTMLInputElement);
    this.nameHint = element('name-hint', HTMLElement);
    this.nameMessage = element('name-message', HTMLElement);
    this.timeButton = element('end-time', HTMLInputElement);
    this.keyButton = element('end-key', HTMLInputElement);
    this.secondsBar = element('seconds', HTMLInputElement);
    this.secondsText = element('seconds-text', HTMLOutputElement);
    this.enterButton = element('key-enter', HTMLInputElement);
    this.clearButton = element('key-clear', HTMLInputElement);
    this.calculatorList = element('calculator', HTMLSelectElement);
    /** @type {boolean | null} Dithered as the user last set it; null when never. */
    this.dithered = null;
    /** @type {Array<() => void>} */
    this.listeners = [];
    this.build();
    this.restore();
    this.wire();
    this.reflect();
  }

  build() {
    const f = this.facts;
    this.nameBox.maxLength = f.maxNameLength;
    write(this.nameHint, said(messages.nameHint, { count: f.maxNameLength }));
    this.secondsBar.min = '0';
    this.secondsBar.max = String(f.maxSeconds);
    // Each model the page names is one of a core row's models.
    for (const option of this.calculatorList.options) {
      if (!option.value) continue;
      const row = f.calculators.findIndex((c) => c.models.split('/').includes(option.dataset.model));
      if (row < 0) throw new Error(`Error in data: no calculator row for ${option.dataset.model}`);
      option.dataset.row = String(row);
    }
  }

  restore() {
    const f = this.facts;
    let saved = {};
    try { saved = JSON.parse(this.storage.getItem(STORE_KEY) || '{}') || {}; } catch { saved = {}; }
    this.nameBox.value = typeof saved.name === 'string' ? saved.name.slice(0, f.maxNameLength).toUpperCase() : f.defaultName;
    const seconds = Number.isInteger(saved.seconds) && saved.seconds >= 0 && saved.seconds <= f.maxSeconds ? saved.seconds : f.defaultSeconds;
    this.secondsBar.value = String(seconds);
    (saved.endByTime === false ? this.keyButton : this.timeButton).checked = true;
    (saved.keyEnter === false ? this.clearButton : this.enterButton).checked = true;
    const chosen = [...this.calculatorList.options].findIndex((o) => o.value !== '' && o.value === saved.model);
    this.calculatorList.selectedIndex = Math.max(0, chosen);
    this.dithered = typeof saved.dithered === 'boolean' ? saved.dithered : null;
  }

  wire() {
    this.nameBox.addEventListener('input', () => {
      const at = this.nameBox.selectionStart;
      this.nameBox.value = this.nameBox.value.toUpperCase();
      this.nameBox.setSelectionRange(at, at);
      if (this.nameBox.getAttribute('aria-invalid') === 'true' && this.nameProblem() === '') this.showNameProblem('');
      this.changed();
    });
    this.nameBox.addEventListener('change', () => this.showNameProblem(this.nameProblem()));
    for (const control of [this.timeButton, this.keyButton, this.enterButton, this.clearButton, this.secondsBar, this.calculatorList])
      control.addEventListener(control === this.secondsBar ? 'input' : 'change', () => { this.reflect(); this.changed(); });
  }

  // The time's caption, and which of the ending's controls take input.
  reflect() {
    write(this.secondsText, said(messages.seconds, { seconds: this.secondsBar.value }));
    const byTime = this.timeButton.checked;
    this.secondsBar.disabled = !byTime;
    this.enterButton.disabled = byTime;
    this.clearButton.disabled = byTime;
    this.secondsBar.parentElement.classList.toggle('off', !byTime);
    this.enterButton.closest('.sub').classList.toggle('off', byTime);
  }

  nameProblem() {
    return this.checkSettings(this.nameBox.value, false, 0);
  }

  showNameProblem(problem) {
    this.nameMessage.textContent = problem;
    this.nameMessage.classList.toggle('bad', problem !== '');
    this.nameBox.setAttribute('aria-invalid', problem !== '' ? 'true' : 'false');
  }

  onChange(listener) { this.listeners.push(listener); }

  changed() {
    this.save();
    for (const listener of this.listeners) listener();
  }

  /** Takes the user to the calculator's question. */
  focusCalculator() { this.calculatorList.focus(); }

  /** The chosen model's option, or null before the user has chosen. */
  get model() {
    const option = this.calculatorList.selectedOptions[0];
    return option && option.value ? option : null;
  }

  /** The core's row of the chosen calculator, or -1 before a choice. */
  get calculatorIndex() { return this.model ? Number(this.model.dataset.row) : -1; }

  /** Whether the chosen calculator has the USB port Send uses. */
  get hasUsb() { return this.model?.dataset.usb === 'true'; }

  // What the core takes for a program.
  get values() {
    return {
      name: this.nameBox.value,
      endByTime: this.timeButton.checked,
      seconds: Number(this.secondsBar.value),
      keyEnter: this.enterButton.checked,
      calculator: this.calculatorIndex,
    };
  }

  // The settings' own problem ("" when none), shown by the name box.
  check() {
    const v = this.values;
    const problem = this.checkSettings(v.name, v.endByTime, v.seconds);
    if (problem === this.facts.messages.invalidName) {
      this.showNameProblem(problem);
      this.nameBox.focus();
    }
    return problem;
  }

  save() {
    const v = this.values;
    const record = {
      name: v.name, endByTime: v.endByTime, seconds: v.seconds, keyEnter: v.keyEnter,
      model: this.model?.value ?? '', dithered: this.dithered ?? undefined,
    };
    try { this.storage.setItem(STORE_KEY, JSON.stringify(record)); } catch { /* private mode: not remembered */ }
  }
}
