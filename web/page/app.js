// The page: open a picture, choose its region, set the greys and the
// program's settings, then download the program or send it to a TI-84 Plus.
// The core (WebAssembly) grades, lays out and checks everything; this file
// only connects the controls to it.
import { loadCore } from './core.js';
import { decodePicture, workingRegion, PictureError } from './picture.js';
import { Preview } from './preview.js';
import { RegionEditor } from './region.js';
import { Settings } from './settings.js';
import { Output } from './output.js';

const $ = (id) => document.getElementById(id);

// ?seed=N fixes the planes' seed (to make a file again, and for tests).
function seedFromAddress() {
  const text = new URLSearchParams(location.search).get('seed');
  if (text === null || !/^\d+$/.test(text) || Number(text) > 0xffffffff) return null;
  return Number(text);
}

class Page {
  constructor({ facts, core, checkSettings, module }) {
    this.facts = facts;
    this.core = core;
    this.module = module;
    this.picture = null;
    this.bars = [1, 2, 3, 4].map((n) => $(`bar${n}`));
    this.preview = new Preview($('preview'), facts, module);
    this.preview.clear();
    this.settings = new Settings(facts, checkSettings, window.localStorage);
    this.dithered = $('dithered');
    this.dithered.checked = this.settings.dithered;
    this.regionEditor = new RegionEditor({
      stage: $('stage'),
      frame: $('selection'),
      stretchBox: $('stretch'),
      entireBox: $('entire'),
      rules: module,
      onChange: (region) => this.onRegion(region),
    });
    this.output = new Output(this, facts, seedFromAddress());
    this.wireBars();
    this.wireOpen();
  }

  wireBars() {
    this.bars.forEach((bar, i) => {
      bar.min = 0;
      bar.max = this.facts.maxThreshold;
      bar.value = this.facts.defaultThresholds[i];
      bar.addEventListener('input', () => this.regrade());
    });
    $('default').addEventListener('click', () => {
      this.bars.forEach((bar, i) => { bar.value = this.facts.defaultThresholds[i]; });
      this.regrade();
    });
    this.dithered.addEventListener('change', () => {
      this.settings.dithered = this.dithered.checked;
      this.settings.save();
      this.regrade();
    });
    this.showBarValues();
  }

  wireOpen() {
    $('picture').addEventListener('change', (event) => {
      const file = event.target.files[0];
      // Emptied, so that choosing the same file again opens it again.
      event.target.value = '';
      if (file) this.open(file, file.name);
    });
    document.addEventListener('paste', (event) => {
      const item = [...(event.clipboardData?.items || [])].find((i) => i.kind === 'file');
      if (!item) return;
      event.preventDefault();
      this.open(item.getAsFile(), 'The pasted picture');
    });
    const stage = $('stage');
    document.addEventListener('dragover', (event) => {
      if (![...event.dataTransfer.types].includes('Files')) return;
      event.preventDefault();
      stage.classList.add('dropping');
    });
    document.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) stage.classList.remove('dropping');
    });
    document.addEventListener('drop', (event) => {
      const file = event.dataTransfer?.files[0];
      stage.classList.remove('dropping');
      if (!file) return;
      event.preventDefault();
      this.open(file, file.name);
    });
  }

  get thresholds() { return this.bars.map((bar) => Number(bar.value)); }

  async open(blob, name) {
    const message = $('open-message');
    message.textContent = '';
    message.className = 'message';
    document.body.dataset.state = 'opening';
    performance.mark('quorvane-open');
    try {
      const picture = await decodePicture(blob, name, this.module);
      const buffer = this.core.pictureBuffer(picture.width, picture.height);
      buffer.set(picture.data);
      this.picture = picture;
      this.showPicture(picture);
      this.regionEditor.setPicture(picture.fullWidth, picture.fullHeight);
      message.textContent = `${name}: ${picture.fullWidth} x ${picture.fullHeight} pixels`;
    } catch (error) {
      // The last picture, if any, stays as it was.
      message.textContent = error instanceof PictureError ? error.message : `${name} could not be opened: ${error.message}`;
      message.className = 'message bad';
    } finally {
      document.body.dataset.state = 'ready';
      performance.measure('quorvane-opened', 'quorvane-open');
    }
  }

  // The working picture in the stage, at most as large as it can be seen.
  showPicture(picture) {
    const view = $('picture-view');
    const scale = Math.min(1, 1600 / Math.max(picture.width, picture.height));
    view.width = Math.max(1, Math.round(picture.width * scale));
    view.height = Math.max(1, Math.round(picture.height * scale));
    const context = view.getContext('2d');
    context.imageSmoothingQuality = 'high';
    context.drawImage(picture.canvas, 0, 0, view.width, view.height);
    view.classList.toggle('small', picture.width < 400);
    const stage = $('stage');
    stage.style.setProperty('--aspect', picture.fullWidth / picture.fullHeight);
    stage.classList.remove('empty');
  }

  onRegion(region) {
    $('region-size').textContent = `Region: ${region.width} x ${region.height} pixels from ${region.x}, ${region.y}.`;
    const inWorking = workingRegion(this.picture, region, this.module);
    const problem = this.core.sample(inWorking.x, inWorking.y, inWorking.width, inWorking.height);
    if (problem) return;
    this.regradeNow();
  }

  // Regrades at the next frame: a dragged bar repaints once a frame.
  regrade() {
    this.showBarValues();
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.regradeNow();
    });
  }

  regradeNow() {
    if (!this.picture) return;
    const t = this.thresholds;
    this.preview.paint(this.core.grade(t[0], t[1], t[2], t[3], this.dithered.checked));
  }

  showBarValues() {
    for (const bar of this.bars) bar.nextElementSibling.value = bar.value;
  }

  // What the core needs to make the program file, or null without a picture.
  programRequest(seed) {
    if (!this.picture) return null;
    return { ...this.settings.values, thresholds: this.thresholds, dithered: this.dithered.checked, seed };
  }
}

async function start() {
  const main = $('main');
  try {
    const page = new Page(await loadCore());
    window.quorvane = page;
    main.setAttribute('aria-busy', 'false');
    document.body.dataset.state = 'ready';
    performance.mark('quorvane-ready');
  } catch (error) {
    const message = $('open-message');
    message.textContent = `The page could not start: ${error.message}`;
    message.className = 'message bad';
    document.body.dataset.state = 'failed';
  }
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => { /* works online only */ });
  }
}

start();
