// Turns a file (chosen, dropped or pasted) into pixels for the core. The
// browser decodes it, turned the right way up; a photo larger than the core
// needs is decoded at a working size, and the region stays in the picture's
// own pixels.

// The working picture's largest size: far more than the 96x64 screen needs,
// small enough that a region is sampled at once.
export const MAX_WORKING_PIXELS = 4_000_000;

export class PictureError extends Error {}

export async function decodePicture(blob, name) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob, {
      imageOrientation: 'from-image',
      colorSpaceConversion: 'none',
      premultiplyAlpha: 'none',
    });
  } catch {
    throw new PictureError(`${name || 'This file'} could not be opened: it is not a picture this browser can read, or it is damaged.`);
  }
  try {
    const fullWidth = bitmap.width;
    const fullHeight = bitmap.height;
    if (fullWidth < 1 || fullHeight < 1) throw new PictureError(`${name || 'This file'} holds an empty picture.`);
    const scale = Math.min(1, Math.sqrt(MAX_WORKING_PIXELS / (fullWidth * fullHeight)));
    const width = Math.max(1, Math.round(fullWidth * scale));
    const height = Math.max(1, Math.round(fullHeight * scale));
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.imageSmoothingQuality = 'high';
    // A transparent picture shows over white, as it does on a page.
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    context.drawImage(bitmap, 0, 0, width, height);
    const data = context.getImageData(0, 0, width, height).data;
    return { fullWidth, fullHeight, width, height, data, canvas };
  } finally {
    bitmap.close();
  }
}

// The region, in the picture's own pixels, in the working picture's pixels.
export function workingRegion(picture, region) {
  if (picture.width === picture.fullWidth && picture.height === picture.fullHeight) return region;
  const sx = picture.width / picture.fullWidth;
  const sy = picture.height / picture.fullHeight;
  const x = Math.min(picture.width - 1, Math.floor(region.x * sx));
  const y = Math.min(picture.height - 1, Math.floor(region.y * sy));
  const right = Math.min(picture.width, Math.max(x + 1, Math.ceil((region.x + region.width) * sx)));
  const bottom = Math.min(picture.height, Math.max(y + 1, Math.ceil((region.y + region.height) * sy)));
  return { x, y, width: right - x, height: bottom - y };
}
