// A picture opened into a core: decoded (decode.js), drawn at the core's
// working size over white, its pixels put in the core's picture buffer, and
// its regions sampled there. The grading worker runs this with its own core
// and OffscreenCanvas; a page without the worker runs it with the page's
// core and a canvas of the page.
import { decodePicture, decodedHeif } from './decode.js';
import { messages, said } from './messages.js';

/**
 * What a picture to open is: a file with its first bytes, or a HEIC photo
 * already decoded on the page's thread.
 * @typedef {{ blob: Blob, head: Uint8Array } | { bitmap: ImageBitmap }} Source
 * @typedef {HTMLCanvasElement | OffscreenCanvas} AnyCanvas
 * @typedef {{ fullWidth: number, fullHeight: number, width: number, height: number, photo: boolean }} PictureSize
 */

/**
 * Opens source into core: the picture's sizes and the working picture's
 * canvas, or null when superseded() said, once decoded, that a newer picture
 * came (the core then keeps the picture it held).
 * @param {any} core
 * @param {Source} source
 * @param {string} name
 * @param {import('./decode.js').Limits & { onStep: (step: import('./messages.js').Said) => void, rules: any,
 *   makeCanvas: (width: number, height: number) => AnyCanvas, superseded?: () => boolean }} options
 * @returns {Promise<{ picture: PictureSize, canvas: AnyCanvas } | null>}
 */
export async function openPicture(core, source, name, options) {
  const decoded = 'bitmap' in source
    ? decodedHeif(source.bitmap, name, options)
    : await decodePicture(source.blob, source.head, name, options);
  try {
    if (options.superseded?.()) return null;
    options.onStep(said(messages.preparing));
    const { width, height } = options.rules.workingSize(decoded.bitmap.width, decoded.bitmap.height);
    const canvas = options.makeCanvas(width, height);
    const context = drawWorking(canvas, decoded.bitmap);
    await readPixels(canvas, context, core.pictureBuffer(width, height));
    const { fullWidth, fullHeight, photo } = decoded;
    return { picture: { fullWidth, fullHeight, width, height, photo }, canvas };
  } finally {
    decoded.bitmap.close();
  }
}

// The bitmap on the whole canvas, over white (as a transparent picture shows
// on a page).
function drawWorking(canvas, bitmap) {
  const { width, height } = canvas;
  const context = /** @type {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} */ (
    canvas.getContext('2d', { willReadFrequently: true }));
  // Scaled by at most 2x across, bilinear ('low') weighs every pixel; a
  // larger step needs the browser's best.
  const scaledBy = Math.max(bitmap.width / width, bitmap.height / height);
  context.imageSmoothingQuality = scaledBy <= 2 ? 'low' : 'high';
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  context.drawImage(bitmap, 0, 0, width, height);
  return context;
}

// The canvas's pixels as RGBA bytes, copied straight into into (the core's
// picture buffer) where the browser copies a frame's pixels as RGBA
// (VideoFrame.copyTo): several times faster than getImageData, which makes
// an array of its own.
async function readPixels(canvas, context, into) {
  if (await framesCopyRgba()) {
    const frame = new VideoFrame(canvas, { timestamp: 0 });
    try {
      await frame.copyTo(into, { format: 'RGBA' });
      return;
    } catch {
      // Read as below.
    } finally {
      frame.close();
    }
  }
  into.set(context.getImageData(0, 0, canvas.width, canvas.height).data);
}

/** @type {Promise<boolean> | null} */
let rgbaFrames = null;

// Whether VideoFrame.copyTo gives RGBA when asked: a browser that does not
// know the format option would give its own order (BGRA) without a word, so
// a red pixel is copied once to see.
function framesCopyRgba() {
  rgbaFrames ??= (async () => {
    if (typeof VideoFrame === 'undefined' || typeof OffscreenCanvas === 'undefined') return false;
    const canvas = new OffscreenCanvas(1, 1);
    const context = canvas.getContext('2d');
    context.fillStyle = '#ff0000';
    context.fillRect(0, 0, 1, 1);
    const frame = new VideoFrame(canvas, { timestamp: 0 });
    const pixel = new Uint8Array(4);
    try {
      await frame.copyTo(pixel, { format: 'RGBA' });
      return pixel[0] === 255 && pixel[2] === 0;
    } catch {
      return false;
    } finally {
      frame.close();
    }
  })();
  return rgbaFrames;
}

/**
 * Samples the region (in working pixels) of the core's picture: "" when
 * sampled, else why not.
 * @param {any} core
 * @param {{ x: number, y: number, width: number, height: number }} region
 * @returns {string}
 */
export function sampleRegion(core, region) {
  return core.sample(region.x, region.y, region.width, region.height);
}

// The largest side the stage shows the picture at.
const VIEW_SIDE = 1600;

/** The size the stage shows a width x height working picture at. */
function viewSize(width, height) {
  const scale = Math.min(1, VIEW_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * The working picture drawn at the size the stage shows it, onto target.
 * @param {AnyCanvas} target resized here
 * @param {CanvasImageSource} image
 * @param {number} width @param {number} height the working picture's size
 */
export function drawView(target, image, width, height) {
  Object.assign(target, viewSize(width, height));
  const context = /** @type {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} */ (target.getContext('2d'));
  // As the working picture is drawn: bilinear up to 2x across, else the best.
  context.imageSmoothingQuality = width / target.width <= 2 ? 'low' : 'high';
  context.drawImage(image, 0, 0, target.width, target.height);
}
