// Grades the preview in a worker (grading_worker.js) so that a dragged bar
// never waits for the grading: the page's thread only asks and paints. A
// dithered move shows at once as a draft; while the bar moves nothing more
// (a refine would hold up the next move's draft), refined once it is let go.
// The latest move wins: while one grading runs, only the newest request
// waits, and a result for an older request, picture or region is dropped.
// The worker also opens the pictures and samples their regions (openPicture,
// setRegion): it alone holds the picture. Without a worker (no Worker or
// OffscreenCanvas, or it failed to start), started says false, available is
// false, and the page opens and grades on its own thread as before.
import { PictureError } from './decode.js';

export class PreviewGrader {
  constructor(onLevels) {
    this.onLevels = onLevels;
    this.available = false;
    this.generation = 0;  // bumped by every picture and region
    this.sent = 0;        // the id of the last request sent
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
    this.worker.onerror = () => {
      this.available = false;
      this.stopped();
    };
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

  // Asks for the levels of the current picture and region; onLevels gets them.
  // moving: a bar is being dragged, and a dithered grade stops at its draft.
  grade(thresholds, dithered, moving = false) {
    this.next = { thresholds, dithered, moving, generation: this.generation };
    if (!this.busy) this.send();
  }

  send() {
    const request = this.next;
    this.next = null;
    this.busy = true;
    this.sent += 1;
    this.inFlight = { id: this.sent, generation: request.generation };
    this.worker.postMessage({ kind: 'grade', id: this.sent, thresholds: request.thresholds, dithered: request.dithered, moving: request.moving });
  }

  answer(data) {
    if (data.kind === 'ready') {
      this.available = true;
      return;
    }
    if (data.kind === 'unavailable') {
      this.available = false;
      return;
    }
    // The answer to an older request: a newer one is on its way.
    if (data.id !== this.sent) return;
    this.busy = false;
    if (data.kind === 'levels' && this.inFlight.generation === this.generation) this.onLevels(data.levels, data.rgba);
    if (this.next) this.send();
  }
}
