// Refines the dithered preview in a worker (grading_worker.js). The page
// grades every move of a bar on its own thread at once (the bands, or the
// dithered draft: far less than a frame), so that a move shows in the very
// frame it arrives in; the refinement takes several times longer and runs
// here, off the page's thread, once the bar rests. The latest request wins:
// while one refinement runs only the newest waits, and refined levels are
// painted only if nothing was graded since they were asked for.
// Without a worker (it failed to start), available is false and the page
// refines on its own thread.
export class PreviewGrader {
  constructor(onLevels) {
    this.onLevels = onLevels;
    this.available = false;
    this.generation = 0;  // bumped by every picture and region
    this.sent = 0;        // the id of the last request sent
    this.wanted = 0;      // the id of the refinement still wanted, 0 for none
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
    if (data.kind === 'ready') {
      this.available = true;
      return;
    }
    if (data.kind === 'unavailable') {
      this.available = false;
      return;
    }
    this.busy = false;
    const current = data.id === this.wanted && this.inFlight.generation === this.generation;
    if (data.kind === 'levels' && current) this.onLevels(data.levels, data.rgba);
    if (this.next) this.send();
  }
}
