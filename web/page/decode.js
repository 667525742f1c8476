// Turns a file (chosen, dropped or pasted) into a bitmap, in the grading
// worker or on the page's thread alike. The browser decodes it, turned the
// right way up, straight to a working size when it is large. A picture
// smaller than the calculator's screen, or larger than the page can open in
// a few seconds, is refused before decoding. HEIC photos are decoded on the
// page's thread (heif.js) and come here as bitmaps.
import { pictureSize, isSrgbJpeg } from './picture_size.js';
import { messages, said, english } from './messages.js';

// The largest picture opened: a 200-megapixel photo decodes to its working
// size in a few seconds.
export const MAX_PICTURE_PIXELS = 200_000_000;

// A picture that cannot be opened, with its message as template and values.
export class PictureError extends Error {
  /** @param {import('./messages.js').Said} message */
  constructor(message) {
    super(english(message));
    this.said = message;
  }
}

/**
 * A decoded picture: its bitmap (upright, perhaps already scaled down) and
 * its own size, upright.
 * @typedef {{ bitmap: ImageBitmap, fullWidth: number, fullHeight: number, photo: boolean }} Decoded
 * @typedef {{ minWidth: number, minHeight: number }} Limits
 */

// The file's first bytes, which say its kind and size.
export async function readHead(blob) {
  return new Uint8Array(await blob.slice(0, 65536).arrayBuffer());
}

/**
 * @param {Blob} blob
 * @param {Uint8Array} head the file's first bytes (readHead)
 * @param {string} name
 * @param {Limits & { onStep: (step: import('./messages.js').Said) => void, rules: any }} options
 *   rules: the core's module, whose region rules give the working size
 * @returns {Promise<Decoded>}
 */
export async function decodePicture(blob, head, name, { minWidth, minHeight, onStep, rules }) {
  const size = pictureSize(head);
  if (size) checkSize(name, size.width, size.height, { minWidth, minHeight });
  const bitmap = await decodeInBrowser(blob, name, size, isSrgbJpeg(head), onStep, rules);
  const full = fullSize(bitmap, size);
  checkBitmapSize(bitmap, name, full, { minWidth, minHeight });
  return { bitmap, fullWidth: full.width, fullHeight: full.height, photo: head[0] === 0xff && head[1] === 0xd8 };
}

/**
 * A HEIC photo, decoded on the page's thread: a photograph of its bitmap's size.
 * @param {ImageBitmap} bitmap
 * @param {string} name
 * @param {Limits} limits
 * @returns {Decoded}
 */
export function decodedHeif(bitmap, name, limits) {
  checkBitmapSize(bitmap, name, bitmap, limits);
  return { bitmap, fullWidth: bitmap.width, fullHeight: bitmap.height, photo: true };
}

// A decoded picture of a size it may not have: refused, and its bitmap let go.
function checkBitmapSize(bitmap, name, { width, height }, limits) {
  try {
    checkSize(name, width, height, limits);
  } catch (error) {
    bitmap.close();
    throw error;
  }
}

/** @param {string} name @param {number} width @param {number} height @param {Limits} limits */
function checkSize(name, width, height, { minWidth, minHeight }) {
  if (width < minWidth || height < minHeight) throw new PictureError(said(messages.tooSmall, { name, width, height, minWidth, minHeight }));
  if (width * height > MAX_PICTURE_PIXELS)
    throw new PictureError(said(messages.tooLarge, { name, width, height, maxMegapixels: MAX_PICTURE_PIXELS / 1e6 }));
}

// A picture at most this many times its working size is decoded whole and
// scaled as it is drawn (bilinear, which at up to 2x across still weighs
// every pixel): Chromium's decoder scales far slower than it decodes. A
// larger one is scaled by the decoder, so that it never lies whole in memory.
const DRAW_SCALED_UP_TO = 4;

// The browser's decoder, told the working width when the file says its size
// and the picture is large. The width it is told is that of the picture once
// turned upright, which the header does not say: the smaller side is given,
// which fits either way. Colours and alpha are left as the file has them,
// but for an sRGB JPEG, whose usual decoding gives the same pixels faster.
async function decodeInBrowser(blob, name, size, srgbJpeg, onStep, rules) {
  onStep(said(messages.decoding));
  /** @type {ImageBitmapOptions} */
  const options = srgbJpeg
    ? { imageOrientation: 'from-image' }
    : { imageOrientation: 'from-image', colorSpaceConversion: 'none', premultiplyAlpha: 'none' };
  const working = size && rules.workingSize(size.width, size.height);
  const pixels = (/** @type {{ width: number, height: number }} */ box) => box.width * box.height;
  if (working && pixels(size) > DRAW_SCALED_UP_TO * pixels(working)) {
    const scale = working.width / size.width;
    options.resizeWidth = Math.max(1, Math.round(Math.min(size.width, size.height) * scale));
    options.resizeQuality = 'medium';
  }
  try {
    return await createImageBitmap(blob, options);
  } catch {
    throw new PictureError(said(messages.unreadable, { name }));
  }
}

// The picture's own size, upright: the header's, turned as the bitmap is.
function fullSize(bitmap, size) {
  if (!size) return { width: bitmap.width, height: bitmap.height };
  const turned = (bitmap.width > bitmap.height) !== (size.width > size.height) && size.width !== size.height;
  return turned ? { width: size.height, height: size.width } : size;
}
