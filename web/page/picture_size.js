// A picture's size read from the first bytes of its file, before any
// decoding, so that one too small or too large is refused at once and a
// large one is decoded straight to a working size. Knows PNG, JPEG, GIF, BMP
// and WebP; null for anything else (the browser then decodes it whole).

/**
 * @param {Uint8Array} head the file's first bytes (64 KB is plenty)
 * @returns {{ width: number, height: number } | null}
 */
export function pictureSize(head) {
  const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
  const text = (at, length) => String.fromCharCode(...head.subarray(at, at + length));
  if (head.length < 30) return null;
  if (text(1, 3) === 'PNG') return { width: view.getUint32(16), height: view.getUint32(20) };
  if (text(0, 3) === 'GIF') return { width: view.getUint16(6, true), height: view.getUint16(8, true) };
  if (text(0, 2) === 'BM') return { width: Math.abs(view.getInt32(18, true)), height: Math.abs(view.getInt32(22, true)) };
  if (text(0, 4) === 'RIFF' && text(8, 4) === 'WEBP') return webpSize(view, text(12, 4));
  if (head[0] === 0xff && head[1] === 0xd8) return jpegSize(view);
  return null;
}

/** @param {DataView} view @param {string} kind */
function webpSize(view, kind) {
  if (kind === 'VP8 ') return { width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
  if (kind === 'VP8L') {
    const bits = view.getUint32(21, true);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (kind === 'VP8X') {
    const three = (at) => view.getUint8(at) | (view.getUint8(at + 1) << 8) | (view.getUint8(at + 2) << 16);
    return { width: three(24) + 1, height: three(27) + 1 };
  }
  return null;
}

// The size in the first start-of-frame segment (SOF0 to SOF15 but DHT, JPG
// and DAC), stepping over the segments before it.
/** @param {DataView} view */
function jpegSize(view) {
  for (const { marker, at } of jpegSegments(view)) {
    if (isFrame(marker)) return { width: view.getUint16(at + 7), height: view.getUint16(at + 5) };
  }
  return null;
}

const isFrame = (marker) => marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

// A JPEG's segments up to its frame: { marker, at (its 0xff), length }.
/** @param {DataView} view */
function* jpegSegments(view) {
  let at = 2;
  while (at + 9 < view.byteLength) {
    if (view.getUint8(at) !== 0xff) return;
    const marker = view.getUint8(at + 1);
    if (marker === 0xff) { at += 1; continue; }
    const length = view.getUint16(at + 2);
    yield { marker, at, length };
    if (isFrame(marker)) return;
    at += 2 + length;
  }
}

// Whether a JPEG's colours are sRGB as they stand: it has no colour profile,
// or one that names itself sRGB (in ASCII or UTF-16). The browser's usual
// decoding (to sRGB, premultiplied) then gives the very pixels of a decoding
// that leaves colours and alpha as they are, in half the time.
/** @param {Uint8Array} head the file's first bytes */
export function isSrgbJpeg(head) {
  if (head.length < 30 || head[0] !== 0xff || head[1] !== 0xd8) return false;
  const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
  const text = (at, length) => String.fromCharCode(...head.subarray(at, at + length));
  let framed = false;
  for (const { marker, at, length } of jpegSegments(view)) {
    framed = isFrame(marker);
    if (marker !== 0xe2 || text(at + 4, 12) !== 'ICC_PROFILE\0') continue;
    const profile = text(at + 4, Math.min(length - 2, head.length - at - 4));
    if (!profile.includes('sRGB') && !profile.includes('\0s\0R\0G\0B')) return false;
  }
  return framed;
}

// HEIC and HEIF photos (an iPhone's), which Chromium cannot decode: an ISO
// file whose brand is one of HEVC-coded HEIF's.
const HEIF_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'hevm', 'hevs', 'mif1', 'msf1'];

/** @param {Uint8Array} head */
export function isHeif(head) {
  if (head.length < 16) return false;
  const text = (at) => String.fromCharCode(...head.subarray(at, at + 4));
  if (text(4) !== 'ftyp') return false;
  const boxEnd = Math.min(head.length, new DataView(head.buffer, head.byteOffset).getUint32(0));
  const brands = [text(8)];
  for (let at = 16; at + 4 <= boxEnd; at += 4) brands.push(text(at));
  // AVIF shares the mif1 brand; Chromium decodes it itself.
  if (brands.includes('avif') || brands.includes('avis')) return false;
  return brands.some((brand) => HEIF_BRANDS.includes(brand));
}
