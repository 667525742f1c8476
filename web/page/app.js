// The page: ask the calculator, open a picture, choose its region, set the
// greys and the program's settings, then download the program or send it.
// The core (WebAssembly) grades, lays out and checks everything; this file
// only connects the controls to it.
import { loadCore } from './core.js';
import { element } from './dom.js';
import { messages, said } from './messages.js';
import { write } from './i18n.js';
import { readHead, PictureError } from './decode.js';
import { isHeif } from './picture_size.js';
import { decodeHeif } from './heif.js';
import { openPicture, sampleRegion, drawView } from './working_picture.js';
import { workingRegion } from './picture.js';
import { Preview } from './preview.js';
import { RegionEditor } from './region.js';
import { Settings } from './settings.js';
import { Output } from './output.js';
import { sendProgram, usbAvailable, NO_WEBUSB_MESSAGE } from './usb/usb_send.js';
import { PreviewGrader } from './preview_grader.js';
import { Opener } from './opener.js';

// ?seed=N fixes the planes' seed (to make a file again, and for tests).
function seedFromAddress() {
  const text = new URLSearchParams(location.search).get('seed');
  if (text === null || !/^\d+$/.test(text) || Number(text) > 0xffffffff) return null;
  return Number(text);
}

// Sets the page's state for tests and styles: 'loading' (the core),
// 'opening' (a picture), 'ready', 'failed'.
function setState(state) {
  document.body.dataset.state = state;
}

class Page {
  constructor({ facts, core, checkSettings, module }, opener) {
    this.facts = facts;
    this.core = core;
    this.opener = opener;
    /** @type {import('./working_picture.js').PictureSize | null} */
    this.picture = null;
    // Whether the picture is opened in the grading worker (else on the
    // page's thread, into the page's core), and the region's sampling under way.
    this.inWorker = false;
    /** @type {Promise<void>} */
    this.sampling = Promise.resolve();
    this.previewPending = false;
    this.module = module;
    /** @type {{ file: Blob, name: string } | null} */
    this.shown = null;
    /** @type {Blob | null} the file whose picture the grading core holds */
    this.held = null;
    this.opening = 0;
    this.bars = [1, 2, 3, 4].map((n) => element(`bar${n}`, HTMLInputElement));
    this.preview = new Preview(element('preview', HTMLCanvasElement), facts, module);
    this.preview.clear();
    this.preview.onPaint = () => this.previewed();
    this.grader = new PreviewGrader((levels, rgba) => this.preview.paint(levels, rgba));
    this.settings = new Settings(facts, checkSettings, window.localStorage);
    this.dithered = element('dithered', HTMLInputElement);
    this.dithered.checked = this.settings.dithered === true;
    this.regionSize = element('region-size', HTMLElement);
    this.view = element('picture-view', HTMLCanvasElement);
    this.stage = element('stage', HTMLElement);
    this.regionEditor = new RegionEditor({
      stage: this.stage,
      frame: element('selection', HTMLElement),
      stretchBox: element('stretch', HTMLInputElement),
      entireBox: element('entire', HTMLInputElement),
      rules: module,
      onChange: (region) => this.onRegion(region),
    });
    this.output = new Output({
      facts,
      settings: this.settings,
      request: (seed) => this.programRequest(seed),
      makeProgram: (request) => core.makeProgram(request),
      // A region moved a moment ago is still being sampled: the file waits for it.
      settled: () => this.sampling,
      sender: {
        available: () => usbAvailable(navigator.usb),
        unavailableMessage: NO_WEBUSB_MESSAGE,
        send: (bytes, options) => sendProgram(bytes, { core: module, usb: navigator.usb, ...options }),
      },
      fixedSeed: seedFromAddress(),
    });
    this.wireBars();
    // The screen's size, which is also the smallest picture, from the core.
    for (const size of document.querySelectorAll('.screen-size')) size.textContent = `${facts.screenWidth} x ${facts.screenHeight}`;
  }

  wireBars() {
    this.bars.forEach((bar, i) => {
      bar.min = '0';
      bar.max = String(this.facts.maxThreshold);
      bar.value = String(this.facts.defaultThresholds[i]);
      // While the bar moves a dithered preview shows its draft; the bar let
      // go (or moved by a key) shows it refined.
      bar.addEventListener('input', () => this.regrade(true));
      bar.addEventListener('change', () => this.regrade());
    });
    element('default', HTMLButtonElement).addEventListener('click', () => {
      this.bars.forEach((bar, i) => { bar.value = String(this.facts.defaultThresholds[i]); });
      this.regrade();
    });
    this.dithered.addEventListener('change', () => {
      this.settings.dithered = this.dithered.checked;
      this.settings.save();
      this.regrade();
    });
    this.showBarValues();
  }

  get thresholds() { return this.bars.map((bar) => Number(bar.value)); }

  // Opens a picture; the busy state shows at once. A picture that cannot be
  // opened leaves the last one as it was, shown and said to be shown. The
  // page is ready again once the picture's region is sampled.
  async open(blob, name) {
    const opening = ++this.opening;
    setState('opening');
    performance.mark('quorvane-open');
    this.opener.say([said(messages.opening, { name })]);
    this.opener.showBusy(said(messages.reading));
    try {
      const onStep = (step) => { if (opening === this.opening) this.opener.showBusy(step); };
      const opened = await this.openIn(await this.sourceOf(blob, name, onStep), name, onStep);
      if (opened) this.held = blob;
      if (opening !== this.opening || !opened) return;
      this.previewPending = true;
      this.show(opened.picture, blob, name);
      await this.sampling;
      const view = await opened.view;
      if (opening === this.opening && view) this.showPicture(opened.picture, view);
    } catch (error) {
      if (opening !== this.opening) return;
      const reason = error instanceof PictureError ? error.said : said(messages.failedOpen, { name, reason: error.message });
      const kept = this.shown ? said(messages.keptPrevious, { name: this.shown.name }) : null;
      this.opener.say([reason, kept], 'bad');
      this.opener.showFile(this.shown?.file ?? null);
      if (this.shown && this.held !== this.shown.file) await this.restoreShown();
    } finally {
      if (opening === this.opening) {
        this.opener.showBusy(null);
        setState('ready');
        performance.measure('quorvane-opened', 'quorvane-open');
      }
    }
  }

  // The core that holds the picture holds another than the one shown: an
  // older open was drawn before a newer one came, and the newer one was
  // refused. The shown picture is opened again, quietly, with its region.
  async restoreShown() {
    const { file, name } = this.shown;
    const quiet = () => {};
    try {
      const opened = await this.openIn(await this.sourceOf(file, name, quiet), name, quiet);
      if (!opened) return;
      this.held = file;
      opened.view.then((view) => { if (view instanceof ImageBitmap) view.close(); });
      this.onRegion(this.regionEditor.region);
      await this.sampling;
    } catch {
      // It opened before: only a file gone since fails, and the next open mends it.
    }
  }

  // What opens: the file and its first bytes, or a HEIC photo decoded here
  // (libheif runs on the page's thread).
  async sourceOf(blob, name, onStep) {
    const head = await readHead(blob);
    if (!isHeif(head)) return { blob, head };
    return { bitmap: await decodeHeif(blob, name, onStep) };
  }

  // Opens the picture in the grading worker when it runs, else on the page's
  // thread into the page's core: its sizes and (to wait for: the worker
  // draws it once the preview is on its way) what the stage shows of it;
  // null when a newer picture took its place.
  async openIn(source, name, onStep) {
    const limits = { minWidth: this.facts.screenWidth, minHeight: this.facts.screenHeight };
    if (await this.grader.started && this.grader.running) {
      const opened = await this.grader.openPicture(source, name, limits, onStep);
      if (opened) this.inWorker = true;
      return opened;
    }
    const opened = await openPicture(this.core, source, name, { ...limits, onStep, rules: this.module, makeCanvas: pageCanvas });
    this.inWorker = false;
    return { picture: opened.picture, view: Promise.resolve(opened.canvas) };
  }

  show(picture, blob, name) {
    this.picture = picture;
    this.shown = { file: blob, name };
    this.opener.showFile(blob);
    if (this.settings.dithered === null) this.dithered.checked = picture.photo;
    this.regionEditor.setPicture(picture.fullWidth, picture.fullHeight);
    const opened = picture.photo && this.dithered.checked ? messages.openedPhoto : messages.opened;
    this.opener.say([said(opened, { name, width: picture.fullWidth, height: picture.fullHeight })]);
  }

  // The working picture in the stage, at most as large as it can be seen:
  // image is the worker's bitmap at that size, or the working canvas.
  showPicture(picture, image) {
    const view = this.view;
    drawView(view, image, picture.width, picture.height);
    if (image instanceof ImageBitmap) image.close();
    view.classList.toggle('small', picture.width < 400);
    this.stage.style.setProperty('--aspect', String(picture.fullWidth / picture.fullHeight));
    this.stage.classList.remove('empty');
  }

  // The core samples the region; what it cannot use is said, and nothing is
  // previewed or made from it.
  onRegion(region) {
    this.sampling = this.sampleRegion(region, workingRegion(this.picture, region, this.module));
  }

  // The page's core gets the region's sample: from the worker, which holds
  // the picture, else by sampling its own picture.
  async sampleRegion(region, inWorking) {
    let problem;
    if (this.inWorker) {
      const answer = await this.grader.setRegion(inWorking);
      if (!answer) return;  // a newer region or picture took its place
      problem = answer.problem;
      this.core.importSample(answer.sample ?? new Uint8Array(0));
    } else {
      problem = sampleRegion(this.core, inWorking);
    }
    write(this.regionSize, problem ? said(messages.regionFailed, { reason: problem }) : said(messages.region, region));
    this.regionSize.classList.toggle('bad', Boolean(problem));
    if (problem) {
      this.preview.clear();
      return;
    }
    this.regrade();
  }

  // Grades on the page's thread at once and paints, so that a move shows in
  // the frame it arrives in: the bands, or the dithered draft. A dithered
  // preview at rest is then refined in the grading worker, else here.
  // moving: a bar is being dragged, and a dithered preview stays a draft.
  regrade(moving = false) {
    this.showBarValues();
    if (!this.picture) return;
    const dithered = this.dithered.checked;
    const refineInWorker = dithered && !moving && this.grader.available;
    this.regradeNow(moving || refineInWorker);
    if (refineInWorker) this.grader.refine(this.thresholds);
  }

  // The core grades nothing when no region is sampled: the preview is then
  // blank rather than stale. draft: a dithered preview shows its draft.
  regradeNow(draft = false) {
    if (!this.picture) return;
    this.grader.cancel();
    const t = this.thresholds;
    const levels = draft && this.dithered.checked
      ? this.core.gradeDraft(t[0], t[1], t[2], t[3])
      : this.core.grade(t[0], t[1], t[2], t[3], this.dithered.checked);
    if (levels.length === 0) this.preview.clear();
    else this.preview.paint(levels);
  }

  // The first preview painted after a picture opened: the opening's time.
  previewed() {
    if (!this.previewPending) return;
    this.previewPending = false;
    performance.measure('quorvane-previewed', 'quorvane-open');
  }

  // Only a value that changed is written: a bar's move lays out no more
  // than its own value.
  showBarValues() {
    for (const bar of this.bars) {
      const shown = /** @type {HTMLOutputElement} */ (bar.nextElementSibling);
      if (shown.value !== bar.value) shown.value = bar.value;
    }
  }

  // What the core needs to make the program file, or null without a picture.
  programRequest(seed) {
    if (!this.picture) return null;
    return { ...this.settings.values, thresholds: this.thresholds, dithered: this.dithered.checked, seed };
  }
}

// A canvas of the page, for opening pictures on the page's thread.
function pageCanvas(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

async function start() {
  const opener = new Opener();
  setState('loading');
  try {
    const page = new Page(await loadCore(), opener);
    window.quorvane = page;
    element('main', HTMLElement).setAttribute('aria-busy', 'false');
    setState('ready');
    performance.mark('quorvane-ready');
    opener.attach((file, name) => page.open(file, name));
  } catch (error) {
    opener.say([said(messages.startFailed, { reason: error.message })], 'bad');
    setState('failed');
  }
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => { /* works online only */ });
  }
}

start();
