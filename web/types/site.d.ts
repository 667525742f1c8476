// Modules the page finds beside it only once the site is assembled: the
// core's WebAssembly module, built by emscripten, and the HEIC decoder.
declare module '*quorvane_core.mjs' {
  const createQuorvaneCore: (options?: object) => Promise<any>;
  export default createQuorvaneCore;
}

declare module '*libheif-bundle.mjs' {
  const createLibheif: (options?: object) => any;
  export default createLibheif;
}

interface Window {
  quorvane: unknown;
}

// WebUSB, which TypeScript's own DOM types leave out (Chrome and Edge have it).
interface Navigator {
  usb?: any;
}
