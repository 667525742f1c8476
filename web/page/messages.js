// Every text the page's script writes, in one place, so that it can be
// translated: each an English template whose values are named ("{name}"),
// the key of the catalogs (po/), so that each language puts the values where
// its grammar wants them. i18n.js's write() shows one in the language in use;
// the fixed texts of the page are in index.html.

export const messages = {
  opening: 'Opening {name}...',
  waitingForCore: '{name} opens as soon as the page has loaded...',
  reading: 'Reading the file',
  decoding: 'Decoding the picture',
  decodingHeif: 'Decoding the HEIC photo (a few seconds)',
  loadingHeif: 'Loading the HEIC decoder',
  preparing: 'Preparing the preview',
  opened: '{name}: {width} x {height} pixels',
  openedPhoto: '{name}: {width} x {height} pixels. A photograph: Dithered is on.',
  keptPrevious: 'Still showing {name}.',
  unreadable: '{name} could not be opened: it is not a picture this browser can read, or it is damaged.',
  heifUnreadable: '{name} could not be opened: the HEIC decoder could not read it.',
  heifMissing: '{name} could not be opened: this copy of the page has no HEIC decoder. Save the photo as JPEG and open that.',
  tooSmall: "{name} is too small: {width} x {height} pixels. A picture needs at least {minWidth} x {minHeight}, the calculator's screen.",
  tooLarge: '{name} is too large: {width} x {height} pixels. The page opens pictures of up to {maxMegapixels} megapixels.',
  failedOpen: '{name} could not be opened: {reason}',
  pastedName: 'The pasted picture',
  region: 'Region: {width} x {height} pixels from {x}, {y}.',
  regionFailed: 'This region cannot be used: {reason}',
  startFailed: 'The page could not start: {reason}',
  nameHint: 'Up to {count} letters and digits, starting with a letter.',
  seconds: '{seconds} seconds',
  chooseCalculator: 'First choose your calculator (step 1): the program is made for it.',
  saved: 'Saved {file}. Send it with TI Connect or TiLP and a link cable.',
  runHint: 'On the calculator, run it with {command} (2nd CATALOG for {catalogCommand}, PRGM for the program), with 3.5 KB of RAM free.',
  sendNote: 'Send puts the program on your calculator through a USB cable (Chrome or Edge).',
  sendNoteOwnUsb:
    'Send puts the program on a TI-84 Plus or TI-84 Plus Silver Edition on its own USB cable, or on a SilverLink ' +
    'cable (TI-GRAPH LINK USB) in its round link port. Turn the calculator on at the home screen first.',
  sendNoteSilverLink:
    'Send puts the program on a {models} on a SilverLink cable (TI-GRAPH LINK USB) in its round link port. ' +
    'Turn the calculator on at the home screen first.',
  stepChoose: "Choose your calculator in the browser's list, then Connect.",
  stepConnect: 'Connecting to the calculator...',
  stepSend: 'Sending the program: {percent}%',
  stepCancelling: 'Stopping...',
  chooserClosed:
    'No calculator was chosen. Check that the USB cable is pushed in firmly at both ends, and that the calculator ' +
    'is on and at the home screen (2nd QUIT); close TI Connect; then press Send again and pick it in the list. ' +
    'On Windows, if it does not appear, install the WinUSB driver for it with Zadig (zadig.akeo.ie).',
  stopped: 'Sending stopped. The calculator keeps nothing of a program that did not arrive whole.',
};

/**
 * A message: its English template and the values that fill it.
 * @typedef {{ template: string, values: Record<string, string | number> }} Said
 */

/**
 * @param {string} template
 * @param {Record<string, string | number>} [values]
 * @returns {Said}
 */
export function said(template, values = {}) {
  return { template, values };
}

/**
 * A message in English, filled in.
 * @param {Said} message
 */
export function english({ template, values }) {
  return template.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}
