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

// The catalogs, made from po/*.po as the site is assembled (po/po2json.mjs):
// for each language, each English text and its translation.
declare module '*i18n_catalogs.js' {
  const catalogs: Record<string, Record<string, string>>;
  export default catalogs;
}
