// Grades the preview in a worker (grading_worker.js) so that a dragged bar
// never waits for the grading: the page's thread only asks and paints. A
// dithered move shows at once as a draft; while the bar moves nothing more
// (a refine would hold up the next move's draft), refined once it is let go.
// The latest move wins: while one grading runs, only the newest request
// waits, and a result for an older request, picture or region is dropped.
// Without a worker (it failed to start), available is false and the page
// grades on its own thread as before.
export class PreviewGrader {
  constructor(onLevels) {
    this.onLevels = onLevels;
    this.available = false;
    this.generation = 0;  // bumped by every picture and region
    this.sent = 0;        // the id of the last request sent
    this.busy = false;
    this.next = null;     // the newest request not yet sent
    try {
      this.worker = new Worker(new URL('./grading_worker.js', import.meta.url), { type: 'module' });
    } catch {
      return;
    }
    this.worker.onmessage = ({ data }) => this.answer(data);
    this.worker.onerror = () => { this.available = false; };
  }

  // The picture's pixels are handed over, not copied: the page's own core
  // has taken its copy before, and picture.data is empty after.
  setPicture(picture) {
    this.generation += 1;
    this.worker?.postMessage({ kind: 'picture', width: picture.width, height: picture.height, pixels: picture.data },
      { transfer: [picture.data.buffer] });
  }

  setRegion(region) {
    this.generation += 1;
    this.worker?.postMessage({ kind: 'region', ...region });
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
