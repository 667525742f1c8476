// The working picture: a photo larger than the core needs is decoded at a
// working size (decode.js), and the region stays in the picture's own pixels.

// The working picture's largest size: far more than the 96x64 screen needs,
// small enough that a region is sampled at once.
export const MAX_WORKING_PIXELS = 4_000_000;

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
