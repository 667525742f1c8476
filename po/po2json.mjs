// Turns the catalogs into the web page's data: one ES module
// (i18n_catalogs.js) holding, for each language, its translations of the
// messages the page can show (those whose references name the page, the
// core or the senders), looked up by the English text.
//   node po2json.mjs PO_DIR OUTPUT_FILE
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { readPo, forPage, LANGUAGES } from './po.mjs';

const [poDir, output] = process.argv.slice(2);

const catalogs = {};
for (const lang of LANGUAGES) {
  const texts = {};
  for (const entry of readPo(join(poDir, `${lang}.po`)))
    if (forPage(entry) && entry.msgstr !== '' && !entry.flags.includes('fuzzy')) texts[entry.msgid] = entry.msgstr;
  catalogs[lang] = texts;
}
writeFileSync(output, `// Made from po/*.po by po/po2json.mjs: do not edit.\nexport default ${JSON.stringify(catalogs)};\n`);
