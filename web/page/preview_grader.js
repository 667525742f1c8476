// The page's side of the grading worker (grading_worker.js), which alone
// holds the picture: it opens the pictures and samples their regions
// (openPicture, setRegion), and refines the dithered preview. The page
// grades every move of a bar on its own thread at once, from the sample it
// takes from the worker (the bands, or the dithered draft: far less than a
// frame), so that a move shows in the very frame it arrives in; the
// refinement takes several times longer and runs in the worker once the bar
// rests. The latest request wins: while one refinement runs only the newest
// waits, and refined levels are painted only if nothing was graded since
// they were asked for. Without a worker (no Worker or OffscreenCanvas, or it
// failed to start), started says false, available is false, and the page
// opens, grades and refines on its own thread.
import { PictureError } from './decode.js';

export class PreviewGrader {
  constructor(onLevels) {
    this.onLevels = onLevels;
    this.generation = 0;  // bumped by every picture and region
    this.sent = 0;        // the id of the last request sent
    this.wanted = 0;      // the id of the refinement still wanted, 0 for none
    this.busy = false;
    this.next = null;     // the newest request not yet sent
    this.opens = 0;       // the id of the last picture and region sent
    this.regions = 0;
    /** @type {{ id: number, resolve: (answer: any) => void, reject: (error: Error) => void, onStep: (step: any) => void } | null} */
    this.opening = null;
    /** @type {{ id: number, resolve: (answer: any) => void } | null} */
    this.sampling = null;
    /** @type {{ id: number, resolve: (view: ImageBitmap | null) => void } | null} */
    this.viewing = null;
    /** @type {(running: boolean) => void} */
    this.onStarted = () => {};
    this.running = false;  // the worker runs and has not stopped
    /** @type {Promise<boolean>} true once the worker runs, false if it never will */
    this.started = new Promise((resolve) => { this.onStarted = resolve; });
    try {
      if (typeof OffscreenCanvas === 'undefined') throw new Error('no OffscreenCanvas');
      this.worker = new Worker(new URL('./grading_worker.js', import.meta.url), { type: 'module' });
    } catch {
      this.onStarted(false);
      return;
    }
    this.worker.onmessage = ({ data }) => { if (!this.answerPicture(data)) this.answer(data); };
    this.worker.onerror = () => this.stopped();
  }

  /**
   * Opens the picture in the worker: { picture, view } (its sizes, and the
   * promise of an ImageBitmap at the stage's size, which the worker draws
   * once the first region is sampled; null if it never comes), or null when
   * a newer picture took its place; a picture the worker cannot open rejects
   * with its PictureError.
   * @param {import('./working_picture.js').Source} source
   * @param {string} name
   * @param {import('./decode.js').Limits} limits
   * @param {(step: import('./messages.js').Said) => void} onStep
   * @returns {Promise<{ picture: import('./working_picture.js').PictureSize, view: Promise<ImageBitmap | null> } | null>}
   */
  openPicture(source, name, limits, onStep) {
    this.generation += 1;
    this.opens += 1;
    this.opening?.resolve(null);
    this.viewing?.resolve(null);
    this.viewing = null;
    const id = this.opens;
    const transfer = 'bitmap' in source ? [source.bitmap] : [];
    return new Promise((resolve, reject) => {
      this.opening = { id, resolve, reject, onStep };
      this.worker.postMessage({ kind: 'open', id, ...source, name, ...limits }, { transfer });
    });
  }

  /**
   * Samples the region (in working pixels) in the worker: { problem, sample }
   * (the core's reason, "" when sampled, and the sample's bytes for the
   * page's core), or null when a newer region took its place.
   * @returns {Promise<{ problem: string, sample: Uint8Array | null } | null>}
   */
  setRegion(region) {
    this.generation += 1;
    this.regions += 1;
    this.sampling?.resolve(null);
    const id = this.regions;
    return new Promise((resolve) => {
      this.sampling = { id, resolve };
      this.worker.postMessage({ kind: 'region', id, ...region });
    });
  }

  // The worker refines: it runs and has not stopped.
  get available() { return this.running; }

  // The worker's answers about pictures and regions; false for the others.
  answerPicture(data) {
    if (data.kind === 'ready' || data.kind === 'unavailable') {
      this.running = data.kind === 'ready';
      this.onStarted(this.running);
      if (!this.running) this.stopped();
      return false;
    }
    const opening = this.opening?.id === data.id ? this.opening : null;
    const sampling = this.sampling?.id === data.id ? this.sampling : null;
    const viewing = this.viewing?.id === data.id ? this.viewing : null;
    switch (data.kind) {
      case 'step':
        opening?.onStep(data.step);
        return true;
      case 'opened':
      case 'superseded':
      case 'refused':
        if (!opening) return true;
        this.opening = null;
        if (data.kind === 'refused') opening.reject(new PictureError(data.said));
        else if (data.kind === 'superseded') opening.resolve(null);
        else opening.resolve({ picture: data.picture, view: this.viewOf(data.id) });
        return true;
      case 'view':
        if (viewing) viewing.resolve(data.view);
        else data.view.close();
        if (viewing) this.viewing = null;
        return true;
      case 'sampled':
        if (!sampling) return true;
        this.sampling = null;
        sampling.resolve({ problem: data.problem, sample: data.sample });
        return true;
      default:
        return false;
    }
  }

  // The picture's view, once the worker sends it.
  viewOf(id) {
    return new Promise((resolve) => { this.viewing = { id, resolve }; });
  }

  // The worker stopped: what waits on it is answered.
  stopped() {
    this.running = false;
    this.onStarted(false);
    this.opening?.reject(new Error('the grading worker stopped'));
    this.opening = null;
    this.sampling?.resolve(null);
    this.sampling = null;
    this.viewing?.resolve(null);
    this.viewing = null;
  }

  // Asks for the refined dithered levels of the current picture and region;
  // onLevels gets them unless cancel() or another refine() comes first.
  refine(thresholds) {
    this.next = { thresholds, generation: this.generation };
    this.wanted = this.sent + 1;
    if (!this.busy) this.send();
  }

  // The page graded on its own thread: a refinement asked before is stale.
  cancel() {
    this.next = null;
    this.wanted = 0;
  }

  send() {
    const request = this.next;
    this.next = null;
    this.busy = true;
    this.sent += 1;
    this.wanted = this.sent;
    this.inFlight = { id: this.sent, generation: request.generation };
    this.worker.postMessage({ kind: 'refine', id: this.sent, thresholds: request.thresholds });
  }

  answer(data) {
    if (data.kind === 'ready' || data.kind === 'unavailable') return;
    this.busy = false;
    const current = data.id === this.wanted && this.inFlight.generation === this.generation;
    if (data.kind === 'levels' && current) this.onLevels(data.levels, data.rgba);
    if (this.next) this.send();
  }
}
