// Turns a file (chosen, dropped or pasted) into pixels for the core. The
// browser decodes it, turned the right way up, straight to a working size
// when it is large; HEIC photos go through a decoder loaded only when one is
// opened. A picture smaller than the calculator's screen, or larger than the
// page can open in a few seconds, is refused before decoding.
import { pictureSize, isHeif } from './picture_size.js';
import { messages, said, english } from './messages.js';

// The largest picture opened: a 200-megapixel photo decodes to its working
// size in a few seconds.
export const MAX_PICTURE_PIXELS = 200_000_000;
// The HEIC decoder (libheif, from the npm registry), beside the page.
const HEIF_DECODER = './heif/libheif-bundle.mjs';

// A picture that cannot be opened, with its message as template and values.
export class PictureError extends Error {
  /** @param {import('./messages.js').Said} message */
  constructor(message) {
    super(english(message));
    this.said = message;
  }
}

/**
 * @typedef {{ fullWidth: number, fullHeight: number, width: number, height: number,
 *   data: Uint8ClampedArray, canvas: HTMLCanvasElement, photo: boolean }} Picture
 * @param {Blob} blob
 * @param {string} name
 * @param {{ minWidth: number, minHeight: number, onStep: (step: import('./messages.js').Said) => void, rules: any }} options
 *   rules: the core's module, whose region rules give the working size
 * @returns {Promise<Picture>}
 */
export async function decodePicture(blob, name, { minWidth, minHeight, onStep, rules }) {
  onStep(said(messages.reading));
  const head = new Uint8Array(await blob.slice(0, 65536).arrayBuffer());
  const heif = isHeif(head);
  const size = heif ? null : pictureSize(head);
  if (size) checkSize(name, size.width, size.height, minWidth, minHeight);
  const bitmap = heif ? await decodeHeif(blob, name, onStep) : await decodeInBrowser(blob, name, size, onStep, rules);
  try {
    onStep(said(messages.preparing));
    const full = fullSize(bitmap, size);
    checkSize(name, full.width, full.height, minWidth, minHeight);
    return { ...full, ...pixelsOf(bitmap, rules), photo: heif || (head[0] === 0xff && head[1] === 0xd8) };
  } finally {
    bitmap.close();
  }
}

function checkSize(name, width, height, minWidth, minHeight) {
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
// which fits either way.
async function decodeInBrowser(blob, name, size, onStep, rules) {
  onStep(said(messages.decoding));
  /** @type {ImageBitmapOptions} */
  const options = { imageOrientation: 'from-image', colorSpaceConversion: 'none', premultiplyAlpha: 'none' };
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
  if (!size) return { fullWidth: bitmap.width, fullHeight: bitmap.height, width: bitmap.width, height: bitmap.height };
  const turned = (bitmap.width > bitmap.height) !== (size.width > size.height) && size.width !== size.height;
  return turned ? { fullWidth: size.height, fullHeight: size.width } : { fullWidth: size.width, fullHeight: size.height };
}

// The working picture at the core's working size, over white (as a
// transparent picture shows on a page), as RGBA bytes and a canvas to show.
function pixelsOf(bitmap, rules) {
  const { width, height } = rules.workingSize(bitmap.width, bitmap.height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  // Scaled by at most 2x across, bilinear ('low') weighs every pixel; a
  // larger step needs the browser's best.
  const scaledBy = Math.max(bitmap.width / width, bitmap.height / height);
  context.imageSmoothingQuality = scaledBy <= 2 ? 'low' : 'high';
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  context.drawImage(bitmap, 0, 0, width, height);
  return { width, height, data: context.getImageData(0, 0, width, height).data, canvas };
}

/** @type {Promise<any> | null} */
let heifLibrary = null;

// libheif, loaded on the first HEIC photo and kept. Its WebAssembly is in
// the script, so it may be ready before the factory returns.
function loadHeif() {
  heifLibrary ??= import(HEIF_DECODER).then((module) => new Promise((resolve) => {
    let initialized = false;
    /** @type {any} */
    let library = null;
    library = module.default({ onRuntimeInitialized: () => { initialized = true; if (library) resolve(library); } });
    if (initialized) resolve(library);
  }));
  heifLibrary.catch(() => { heifLibrary = null; });
  return heifLibrary;
}

async function decodeHeif(blob, name, onStep) {
  onStep(said(messages.loadingHeif));
  let library;
  try {
    library = await loadHeif();
  } catch {
    throw new PictureError(said(messages.heifMissing, { name }));
  }
  onStep(said(messages.decodingHeif));
  const bytes = new Uint8Array(await blob.arrayBuffer());
  // libheif decodes in one go, holding the page: the step is painted first.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const decoder = new library.HeifDecoder();
  const image = decoder.decode(bytes)[0];
  if (!image) throw new PictureError(said(messages.heifUnreadable, { name }));
  const width = image.get_width();
  const height = image.get_height();
  if (width * height > MAX_PICTURE_PIXELS) throw new PictureError(said(messages.tooLarge, { name, width, height, maxMegapixels: MAX_PICTURE_PIXELS / 1e6 }));
  const pixels = new ImageData(width, height);
  const shown = await new Promise((resolve) => image.display(pixels, resolve));
  image.free?.();
  if (!shown) throw new PictureError(said(messages.heifUnreadable, { name }));
  return createImageBitmap(shown);
}
