// Where the tests find what they need, from the environment CTest gives
// them; a missing piece skips with one line saying what and why.
import fs from 'node:fs';
import path from 'node:path';

export const site = process.env.QUORVANE_SITE;
export const converter = process.env.QUORVANE_CONVERT;
export const corpus = process.env.QUORVANE_BMP_CORPUS || path.resolve(import.meta.dirname, '../../../shared/bmpsuite');

// Exits with CTest's skip code when the site is missing.
export function needSite() {
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.log(`skipped: no built page (QUORVANE_SITE=${site || 'unset'}); run scripts/build-web.sh`);
    process.exit(77);
  }
}
