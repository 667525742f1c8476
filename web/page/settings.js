// The program's settings: its name, how it ends (after some seconds, or at
// Enter or Clear) and the calculator it is for, with the core's limits and
// messages, remembered in this browser.

const STORE_KEY = 'quorvane.settings';

export class Settings {
  constructor(facts, checkSettings, storage) {
    this.facts = facts;
    this.checkSettings = checkSettings;
    this.storage = storage;
    const $ = (id) => document.getElementById(id);
    this.nameBox = $('name');
    this.nameMessage = $('name-message');
    this.timeButton = $('end-time');
    this.keyButton = $('end-key');
    this.secondsBar = $('seconds');
    this.secondsText = $('seconds-text');
    this.enterButton = $('key-enter');
    this.clearButton = $('key-clear');
    this.calculatorList = $('calculator');
    this.listeners = [];
    this.build();
    this.restore();
    this.wire();
    this.reflect();
  }

  build() {
    const f = this.facts;
    this.nameBox.maxLength = f.maxNameLength;
    document.getElementById('name-hint').textContent =
      `Up to ${f.maxNameLength} letters and digits, starting with a letter.`;
    this.secondsBar.min = 0;
    this.secondsBar.max = f.maxSeconds;
    f.calculators.forEach((row, index) => {
      const option = document.createElement('option');
      option.value = row.id;
      option.textContent = `${row.models.replaceAll('/', ', ')} (.${row.extension})`;
      option.dataset.index = index;
      this.calculatorList.append(option);
    });
  }

  restore() {
    const f = this.facts;
    let saved = {};
    try { saved = JSON.parse(this.storage.getItem(STORE_KEY) || '{}') || {}; } catch { saved = {}; }
    this.nameBox.value = typeof saved.name === 'string' ? saved.name.slice(0, f.maxNameLength).toUpperCase() : f.defaultName;
    const seconds = Number.isInteger(saved.seconds) && saved.seconds >= 0 && saved.seconds <= f.maxSeconds ? saved.seconds : f.defaultSeconds;
    this.secondsBar.value = seconds;
    (saved.endByTime === false ? this.keyButton : this.timeButton).checked = true;
    (saved.keyEnter === false ? this.clearButton : this.enterButton).checked = true;
    const row = f.calculators.findIndex((c) => c.id === saved.calculator);
    this.calculatorList.selectedIndex = row >= 0 ? row : f.defaultCalculator;
    this.dithered = saved.dithered === true;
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
    this.secondsText.value = `${this.secondsBar.value} seconds`;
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

  get calculatorIndex() { return this.calculatorList.selectedIndex; }
  get calculator() { return this.facts.calculators[this.calculatorIndex]; }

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
    const record = { name: v.name, endByTime: v.endByTime, seconds: v.seconds, keyEnter: v.keyEnter, calculator: this.calculator.id, dithered: this.dithered };
    try { this.storage.setItem(STORE_KEY, JSON.stringify(record)); } catch { /* private mode: not remembered */ }
  }
}
