// The preview's grading off the page's thread: a core of its own holds the
// working picture and its region's sample, and grades them as the bars move.
// Messages in:
//   { kind: 'picture', width, height, pixels }   the working picture, RGBA
//   { kind: 'region', x, y, width, height }      in working pixels
//   { kind: 'grade', id, thresholds, dithered, moving }
// Messages out: { kind: 'ready' } once the core runs, then for a grade
// { kind: 'levels', id, levels, rgba, final } (rgba: the levels painted in
// the preview's greys, so the page's thread only puts them on its canvas) or
// { kind: 'failed', id }. A dithered
// grade comes first as a draft (the error diffusion alone, at once), then
// refined (final) unless a newer request came in between or the bar is still
// moving: a refine under way would hold up the next move's draft.
// The latest move wins: grade requests that queued while one was graded are
// dropped, all but the last. A moving bar's draft is graded as soon as its
// request comes: it takes far less than a frame.
import { createCoreModule } from './core.js';

let module = null;
let core = null;
let queued = [];     // the messages that came before the core ran
let waiting = null;  // the latest grade request not yet graded
let scheduled = false;

function schedule() {
  if (scheduled) return;
  scheduled = true;
  setTimeout(gradeWaiting, 0);
}

function gradeWaiting() {
  scheduled = false;
  const request = waiting;
  waiting = null;
  if (!request) return;
  const [t1, t2, t3, t4] = request.thresholds;
  const draft = request.dithered && !request.drafted;
  const levels = draft ? core.gradeDraft(t1, t2, t3, t4) : core.grade(t1, t2, t3, t4, request.dithered);
  if (levels.length === 0) {
    self.postMessage({ kind: 'failed', id: request.id });
    return;
  }
  const copy = new Uint8Array(levels);
  const rgba = new Uint8ClampedArray(module.levelsAsRgba(copy));
  self.postMessage({ kind: 'levels', id: request.id, levels: copy, rgba, final: !draft }, { transfer: [copy.buffer, rgba.buffer] });
  if (draft && !request.moving) {
    // Refined next, unless a newer request takes its place first.
    waiting = { ...request, drafted: true };
    schedule();
  }
}

function take(message) {
  switch (message.kind) {
    case 'picture':
      core.pictureBuffer(message.width, message.height).set(message.pixels);
      break;
    case 'region':
      core.sample(message.x, message.y, message.width, message.height);
      break;
    case 'grade':
      // Graded once the messages already queued have been read.
      waiting = message;
      if (message.moving && message.dithered) gradeWaiting();
      else schedule();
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
