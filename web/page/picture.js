// Turns a file (chosen, dropped or pasted) into pixels for the core. The
// browser decodes it, turned the right way up; a photo larger than the core
// needs is decoded at a working size, and the region stays in the picture's
// own pixels. The core's rules (`rules`, the core's module) give the working
// size and map a region onto the working picture.

export class PictureError extends Error {}

export async function decodePicture(blob, name, rules) {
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
    const { width, height } = rules.workingSize(fullWidth, fullHeight);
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
export function workingRegion(picture, region, rules) {
  return rules.workingRegion(region, picture.fullWidth, picture.fullHeight, picture.width, picture.height);
}
