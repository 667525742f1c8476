// The picture's opening and the preview's refinement off the page's thread:
// a core of its own holds the working picture and its region's sample, and
// refines the dithered levels once a bar rests (the page's core takes each
// sample made here, and grades each move's draft itself).
// Messages in:
//   { kind: 'open', id, blob, head | bitmap, name, minWidth, minHeight }
//       a file and its first bytes, or a HEIC photo decoded by the page
//   { kind: 'region', id, x, y, width, height }  in working pixels
//   { kind: 'refine', id, thresholds }
// Messages out: { kind: 'ready' } once the core runs; for an open
// { kind: 'step', id, step } as it goes (a message: template and values),
// then { kind: 'opened', id, picture } (its sizes), { kind: 'refused', id,
// said } (why not, as the page says it) or { kind: 'superseded', id } (a
// newer open came before this one was drawn: the core keeps what it held);
// for a region { kind: 'sampled', id, problem, sample } (the core's reason,
// "" when sampled, and the sample's bytes, else null). The picture at the
// stage's size follows its first region's sample (the preview first), as
// { kind: 'view', id, view } (an ImageBitmap). For a refine
// { kind: 'levels', id, levels, rgba } (rgba: the levels painted in the
// preview's greys, so the page's thread only puts them on its canvas) or
// { kind: 'failed', id }. Refinements that queued while one ran are
// dropped, all but the last.
import { createCoreModule } from './core.js';
import { PictureError } from './decode.js';
import { messages, said } from './messages.js';
import { openPicture, sampleRegion, drawView } from './working_picture.js';

let module = null;
let core = null;
let queued = [];     // the messages that came before the core ran
let waiting = null;  // the latest refine request not yet done
let scheduled = false;
// Opens and regions are taken one after the other, each once the ones before
// are done: a region always belongs to the picture opened before it.
let opening = Promise.resolve();
let latestOpen = 0;  // the id of the newest open come in
let viewWaiting = null;  // draws the stage's view of the picture just opened
let workingCanvas = null;  // kept for the next picture of its size

// The canvas of the working picture: a new one costs several times the
// drawing on it, so the last one serves again for a picture of its size.
function canvasOfSize(width, height) {
  if (workingCanvas?.width !== width || workingCanvas?.height !== height) workingCanvas = new OffscreenCanvas(width, height);
  return workingCanvas;
}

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
    case 'open':
      latestOpen = message.id;
      opening = opening.then(() => open(message));
      break;
    case 'region':
      opening = opening.then(() => sample(message));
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

async function open(message) {
  const { id, name } = message;
  viewWaiting = null;
  try {
    const opened = await openPicture(core, message, name, {
      minWidth: message.minWidth,
      minHeight: message.minHeight,
      onStep: (step) => self.postMessage({ kind: 'step', id, step }),
      rules: module,
      makeCanvas: canvasOfSize,
      superseded: () => id !== latestOpen,
    });
    if (!opened) {
      self.postMessage({ kind: 'superseded', id });
      return;
    }
    const { picture, canvas } = opened;
    self.postMessage({ kind: 'opened', id, picture });
    viewWaiting = () => {
      const view = new OffscreenCanvas(1, 1);
      drawView(view, canvas, picture.width, picture.height);
      const bitmap = view.transferToImageBitmap();
      self.postMessage({ kind: 'view', id, view: bitmap }, { transfer: [bitmap] });
    };
  } catch (error) {
    const reason = error instanceof PictureError ? error.said : said(messages.failedOpen, { name, reason: error.message });
    self.postMessage({ kind: 'refused', id, said: reason });
  }
}

// The region sampled, and the sample's bytes handed to the page.
function sample(message) {
  let problem;
  let bytes = null;
  try {
    problem = sampleRegion(core, message);
    if (!problem) bytes = new Uint8Array(core.exportSample());
  } catch (error) {
    problem = error.message;
  }
  self.postMessage({ kind: 'sampled', id: message.id, problem, sample: bytes }, { transfer: bytes ? [bytes.buffer] : [] });
  const drawView = viewWaiting;
  viewWaiting = null;
  drawView?.();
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
