// HEIC photos (an iPhone's), which Chromium cannot decode: libheif, loaded
// only when one is opened, decodes them on the page's thread to a bitmap.
import { messages, said } from './messages.js';
import { PictureError, MAX_PICTURE_PIXELS } from './decode.js';

// The HEIC decoder (libheif, from the npm registry), beside the page.
const HEIF_DECODER = './heif/libheif-bundle.mjs';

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

/**
 * @param {Blob} blob
 * @param {string} name
 * @param {(step: import('./messages.js').Said) => void} onStep
 * @returns {Promise<ImageBitmap>}
 */
export async function decodeHeif(blob, name, onStep) {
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
