// A small reader of gettext .po files: the entries' msgid, msgstr, flags
// and source references. Enough for Quorvane's own catalogs (no plurals).
import { readFileSync } from 'node:fs';

function unquote(line) {
  return JSON.parse(line.replace(/\\t/g, '\\t')).replace(/\\(?!["\\/bfnrtu])/g, '\\\\');
}

export function readPo(path) {
  const entries = [];
  let entry = null;
  let field = null;
  const start = () => {
    if (!entry) entry = { msgid: '', msgstr: '', flags: [], refs: [] };
  };
  const finish = () => {
    if (entry && field) entries.push(entry);
    entry = null;
    field = null;
  };
  for (const raw of readFileSync(path, 'utf8').split('\n')) {
    const line = raw.trim();
    if (line === '') { finish(); continue; }
    if (line.startsWith('#,')) { start(); entry.flags.push(...line.slice(2).split(',').map((f) => f.trim())); continue; }
    if (line.startsWith('#:')) { start(); entry.refs.push(...line.slice(2).trim().split(/\s+/)); continue; }
    if (line.startsWith('#')) continue;
    const keyword = /^(msgid|msgstr|msgctxt)\s+(".*")$/.exec(line);
    if (keyword) {
      if (field === 'msgstr' && keyword[1] !== 'msgstr') finish();
      start();
      field = keyword[1];
      entry[field] = unquote(keyword[2]);
    } else if (line.startsWith('"') && entry && field) {
      entry[field] += unquote(line);
    } else {
      throw new Error(`${path}: cannot read the line ${JSON.stringify(raw)}`);
    }
  }
  finish();
  return entries.filter((e) => e.msgid !== '');
}

// The names of a text's "{name}" placeholders, sorted.
export function placeholders(text) {
  return [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
}

export const LANGUAGES = ['fr', 'de', 'nl', 'es'];

// Whether the web page can show the entry: its references name the page,
// the core or the senders. Only those go into the page's catalogs.
export const forPage = (entry) => entry.refs.some((ref) => /^(web|calcfile|sending|picture)\//.test(ref));
