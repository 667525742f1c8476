// Checks the catalogs against the template (po/quorvane.pot): every
// language has every message, none fuzzy or empty, none extra, each with the
// same placeholders as the English text; and the texts of the page
// (web/page/index.html) and of the help (about/help.HLP) are all in the
// template.   node check_catalogs.mjs PROJECT_ROOT
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { readPo, placeholders, LANGUAGES } from './po.mjs';

const root = process.argv[2];
const problems = [];
const template = readPo(join(root, 'po', 'quorvane.pot'));
const msgids = new Set(template.map((e) => e.msgid));

for (const lang of LANGUAGES) {
  const entries = readPo(join(root, 'po', `${lang}.po`));
  const byId = new Map(entries.map((e) => [e.msgid, e]));
  for (const msgid of msgids) {
    const entry = byId.get(msgid);
    if (!entry) { problems.push(`${lang}: missing ${JSON.stringify(msgid)}`); continue; }
    if (entry.msgstr === '') problems.push(`${lang}: untranslated ${JSON.stringify(msgid)}`);
    if (entry.flags.includes('fuzzy')) problems.push(`${lang}: fuzzy ${JSON.stringify(msgid)}`);
    if (placeholders(entry.msgstr).join() !== placeholders(msgid).join())
      problems.push(`${lang}: placeholders of ${JSON.stringify(msgid)} differ: ${JSON.stringify(entry.msgstr)}`);
  }
  for (const entry of entries)
    if (!msgids.has(entry.msgid)) problems.push(`${lang}: not in the template ${JSON.stringify(entry.msgid)}`);
}

// The texts between tags of the page, and its translatable attributes.
const page = readFileSync(join(root, 'web', 'page', 'index.html'), 'utf8');
const body = page.replace(/<script[\s\S]*?<\/script>|<style[\s\S]*?<\/style>/g, '');
const pageTexts = [...body.matchAll(/>([^<>]+)</g)].map((m) => m[1].replace(/\s+/g, ' ').trim())
  .concat([...body.matchAll(/\s(?:aria-label|content|title|placeholder)="([^"]*)"/g)].map((m) => m[1]))
  .filter((t) => /[A-Za-z]{2}/.test(t) && !/^(Quorvane|#[0-9a-f]+|width=.*)$/.test(t));
for (const text of pageTexts)
  if (!msgids.has(text) && !/^[0-9]+$/.test(text)) problems.push(`page: not in the template ${JSON.stringify(text)}`);

// The help's blocks, as the desktop's help viewer looks them up.
const help = readFileSync(join(root, 'about', 'help.HLP'), 'utf8');
for (const m of help.matchAll(/<(title|h1|h2|p|li)>([\s\S]*?)<\/\1>/g)) {
  const text = m[2].replace(/\s+/g, ' ').trim();
  if (text !== 'Quorvane' && !msgids.has(text)) problems.push(`help: not in the template ${JSON.stringify(text)}`);
}

for (const problem of problems) console.log(problem);
console.log(problems.length === 0 ? 'every catalog is complete' : `${problems.length} problems`);
process.exit(problems.length === 0 ? 0 : 1);
