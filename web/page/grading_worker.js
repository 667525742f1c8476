// The preview's refinement off the page's thread: a core of its own holds
// the working picture and its region's sample, and refines the dithered
// levels once a bar rests (the page grades each move's draft itself).
// Messages in:
//   { kind: 'picture', width, height, pixels }   the working picture, RGBA
//   { kind: 'region', x, y, width, height }      in working pixels
//   { kind: 'refine', id, thresholds }
// Messages out: { kind: 'ready' } once the core runs, then for a refine
// { kind: 'levels', id, levels, rgba } (rgba: the levels painted in the
// preview's greys, so the page's thread only puts them on its canvas) or
// { kind: 'failed', id }. Refinements that queued while one ran are
// dropped, all but the last.
import { createCoreModule } from './core.js';

let module = null;
let core = null;
let queued = [];     // the messages that came before the core ran
let waiting = null;  // the latest refine request not yet done
let scheduled = false;

function schedule() {
  if (scheduled) return;
  scheduled = true;
  setTimeout(refineWaiting, 0);
}

function refineWaiting() {
  scheduled = false;
  const request = waiting;
  waiting = null;
  if (!request) return;
  const [t1, t2, t3, t4] = request.thresholds;
  const levels = core.grade(t1, t2, t3, t4, true);
  if (levels.length === 0) {
    self.postMessage({ kind: 'failed', id: request.id });
    return;
  }
  const copy = new Uint8Array(levels);
  const rgba = new Uint8ClampedArray(module.levelsAsRgba(copy));
  self.postMessage({ kind: 'levels', id: request.id, levels: copy, rgba }, { transfer: [copy.buffer, rgba.buffer] });
}

function take(message) {
  switch (message.kind) {
    case 'picture':
      core.pictureBuffer(message.width, message.height).set(message.pixels);
      break;
    case 'region':
      core.sample(message.x, message.y, message.width, message.height);
      break;
    case 'refine':
      // Refined once the messages already queued have been read.
      waiting = message;
      schedule();
      break;
    default:
      break;
  }
}

self.onmessage = ({ data }) => {
  if (core) take(data);
  else queued.push(data);
};

createCoreModule().then((loaded) => {
  module = loaded;
  core = new module.Core();
  for (const message of queued) take(message);
  queued = [];
  self.postMessage({ kind: 'ready' });
}, () => self.postMessage({ kind: 'unavailable' }));
