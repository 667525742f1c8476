// Checks the catalogs against the template (po/quorvane.pot): every
// language has every message, none fuzzy or empty, none extra, each with the
// same placeholders as the English text; and the texts of the page
// (web/page/index.html), of its script's messages, of the senders' table and
// of the help (about/help.HLP) are all in the template.   node check_catalogs.mjs PROJECT_ROOT
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { readPo, placeholders, forPage, LANGUAGES } from './po.mjs';

const root = process.argv[2];
const problems = [];
const template = readPo(join(root, 'po', 'quorvane.pot'));
const msgids = new Set(template.map((e) => e.msgid));
// The texts the page's catalogs take (po2json.mjs): by their references.
const pageMsgids = new Set(template.filter(forPage).map((e) => e.msgid));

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

// The elements marked data-translate="html" are translated whole, their
// markup (<kbd>2nd</kbd>) inside the text, as the page's i18n.js does: their
// inner HTML with its white space as single spaces. Then the texts between
// the other tags, and the translatable attributes.
function htmlBlocks(html) {
  const blocks = [];
  let rest = '';
  let done = 0;
  for (const open of html.matchAll(/<([a-z0-9]+)[^>]*\sdata-translate="html"[^>]*>/g)) {
    if (open.index < done) continue;
    const tag = new RegExp(`<(/?)${open[1]}\\b[^>]*>`, 'g');
    tag.lastIndex = open.index + open[0].length;
    let depth = 1;
    let m;
    while (depth > 0 && (m = tag.exec(html))) depth += m[1] ? -1 : 1;
    const end = m ? m.index : html.length;
    blocks.push(html.slice(open.index + open[0].length, end).replace(/\s+/g, ' ').trim());
    rest += html.slice(done, open.index + open[0].length);
    done = end;
  }
  return { blocks, rest: rest + html.slice(done) };
}
const page = readFileSync(join(root, 'web', 'page', 'index.html'), 'utf8');
const { blocks, rest: body } = htmlBlocks(page.replace(/<script[\s\S]*?<\/script>|<style[\s\S]*?<\/style>/g, ''));
const pageTexts = [...body.matchAll(/>([^<>]+)</g)].map((m) => m[1].replace(/\s+/g, ' ').trim())
  .concat([...body.matchAll(/\s(?:aria-label|content|title|placeholder)="([^"]*)"/g)].map((m) => m[1]))
  .filter((t) => /[A-Za-z]{2}/.test(t) && !/^(Quorvane|#[0-9a-f]+|width=.*|light dark)$/.test(t))
  .concat(blocks);
for (const text of pageTexts)
  if (!pageMsgids.has(text) && !/^[0-9]+$/.test(text))
    problems.push(`page: not in the template, or without a reference to the page ${JSON.stringify(text)}`);

// The help's blocks, as the desktop's help viewer looks them up.
const help = readFileSync(join(root, 'about', 'help.HLP'), 'utf8');
for (const m of help.matchAll(/<(title|h1|h2|p|li)>([\s\S]*?)<\/\1>/g)) {
  const text = m[2].replace(/\s+/g, ' ').trim();
  if (text !== 'Quorvane' && !msgids.has(text)) problems.push(`help: not in the template ${JSON.stringify(text)}`);
}

// Every message the page's script writes (web/page/messages.js, the USB
// sender's), and every row of the senders' table (sending/messages.cpp).
const { messages } = await import(pathToFileURL(join(root, 'web', 'page', 'messages.js')).href);
const usbSend = await import(pathToFileURL(join(root, 'web', 'usb', 'usb_send.js')).href);
const usbMessages = Object.entries(usbSend).filter(([name]) => name.endsWith('_MESSAGE')).map(([, text]) => text);
for (const text of [...Object.values(messages), ...usbMessages])
  if (!pageMsgids.has(text)) problems.push(`page script: not in the template, or without a reference to the page ${JSON.stringify(text)}`);
const senders = readFileSync(join(root, 'sending', 'messages.cpp'), 'utf8');
for (const row of senders.matchAll(/\{MessageId::\w+, Outcome::\w+,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}/g)) {
  const text = [...row[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((q) => JSON.parse(`"${q[1]}"`)).join('');
  if (!pageMsgids.has(text)) problems.push(`senders: not in the template, or without a reference to sending/ ${JSON.stringify(text)}`);
}

for (const problem of problems) console.log(problem);
console.log(problems.length === 0 ? 'every catalog is complete' : `${problems.length} problems`);
process.exit(problems.length === 0 ? 0 : 1);
