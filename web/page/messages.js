// Every text the page's script writes, in one place, so that it can be
// translated. The fixed texts of the page are in index.html.

export const messages = {
  opening: (name) => `Opening ${name}...`,
  waitingForCore: (name) => `${name} opens as soon as the page has loaded...`,
  reading: 'Reading the file',
  decoding: 'Decoding the picture',
  decodingHeif: 'Decoding the HEIC photo (a few seconds)',
  loadingHeif: 'Loading the HEIC decoder',
  preparing: 'Preparing the preview',
  opened: (name, width, height) => `${name}: ${width} x ${height} pixels`,
  openedPhoto: (name, width, height) => `${name}: ${width} x ${height} pixels. A photograph: Dithered is on.`,
  keptPrevious: (name) => `Still showing ${name}.`,
  unreadable: (name) => `${name} could not be opened: it is not a picture this browser can read, or it is damaged.`,
  heifUnreadable: (name) => `${name} could not be opened: the HEIC decoder could not read it.`,
  heifMissing: (name) => `${name} could not be opened: this copy of the page has no HEIC decoder. Save the photo as JPEG and open that.`,
  tooSmall: (name, width, height, minWidth, minHeight) =>
    `${name} is too small: ${width} x ${height} pixels. A picture needs at least ${minWidth} x ${minHeight}, the calculator's screen.`,
  tooLarge: (name, width, height, maxMegapixels) =>
    `${name} is too large: ${width} x ${height} pixels. The page opens pictures of up to ${maxMegapixels} megapixels.`,
  failedOpen: (name, reason) => `${name} could not be opened: ${reason}`,
  pastedName: 'The pasted picture',
  region: (r) => `Region: ${r.width} x ${r.height} pixels from ${r.x}, ${r.y}.`,
  regionFailed: (reason) => `This region cannot be used: ${reason}`,
  startFailed: (reason) => `The page could not start: ${reason}`,
  chooseCalculator: 'First choose your calculator (step 1): the program is made for it.',
  saved: (fileName) => `Saved ${fileName}. Send it with TI Connect or TiLP and a link cable.`,
  runHint: (command, name) => `On the calculator, run it with ${command}${name} (2nd CATALOG for ${command.replace('prgm', '')}, PRGM for the program), with 3.5 KB of RAM free.`,
  sendNote: 'Send puts the program on your calculator through a USB cable (Chrome or Edge).',
  sendNoteOwnUsb:
    'Send puts the program on a TI-84 Plus or TI-84 Plus Silver Edition on its own USB cable, or on a SilverLink ' +
    'cable (TI-GRAPH LINK USB) in its round link port. Turn the calculator on at the home screen first.',
  sendNoteSilverLink: (models) =>
    `Send puts the program on a ${models} on a SilverLink cable (TI-GRAPH LINK USB) in its round link port. ` +
    'Turn the calculator on at the home screen first.',
  stepChoose: "Choose your calculator in the browser's list, then Connect.",
  stepConnect: 'Connecting to the calculator...',
  stepSend: (percent) => `Sending the program: ${percent}%`,
  stepCancelling: 'Stopping...',
  chooserClosed:
    'No calculator was chosen. Check that the USB cable is pushed in firmly at both ends, and that the calculator ' +
    'is on and at the home screen (2nd QUIT); close TI Connect; then press Send again and pick it in the list. ' +
    'On Windows, if it does not appear, install the WinUSB driver for it with Zadig (zadig.akeo.ie).',
  stopped: 'Sending stopped. The calculator keeps nothing of a program that did not arrive whole.',
};
