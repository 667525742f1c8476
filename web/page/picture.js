// The working picture: a photo larger than the core needs is decoded at the
// core's working size (decode.js), and the region stays in the picture's own
// pixels; the core's rules (`rules`, the core's module) map one to the other.

// The region, in the picture's own pixels, in the working picture's pixels.
export function workingRegion(picture, region, rules) {
  return rules.workingRegion(region, picture.fullWidth, picture.fullHeight, picture.width, picture.height);
}
