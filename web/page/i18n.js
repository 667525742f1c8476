// The page in the user's language: English, French, German, Dutch or
// Spanish, from the same catalogs as the desktop tool (po/*.po, made into
// i18n_catalogs.js as the site is assembled). The language is the one
// chosen in the page's language menu (remembered in localStorage), else the
// first of the browser's languages that has a catalog, else English.
//
// Every text of the page is looked up by its English text, whoever wrote
// it: the page's own HTML, the scripts' messages and the core's. A message
// filled in English ("cat.png: 640 x 480 pixels") is matched against the
// catalog's templates ("{name}: {width} x {height} pixels") and filled again
// in the chosen language. The script's own messages are written with
// write(): their English template is looked up, then filled with their
// values, with no matching. An element marked data-translate="html" is
// translated whole, its markup (<kbd>2nd</kbd>) inside the text, so that
// each language orders it. Elements marked translate="no" are left alone.
import catalogs from './i18n_catalogs.js';

const STORAGE_KEY = 'quorvane-language';
// Each language named in itself, in the order of those names.
export const LANGUAGE_NAMES = { de: 'Deutsch', en: 'English', es: 'Español', fr: 'Français', nl: 'Nederlands' };
const ATTRIBUTES = ['aria-label', 'title', 'placeholder'];

let language = 'en';
let texts = {};
let templates = [];
// The English of each text node and attribute this module has translated,
// and of each element translated whole; a text node written by write()
// also keeps its messages (templates and values).
const englishOf = new WeakMap();
const attributeEnglish = new WeakMap();
const htmlEnglish = new WeakMap();

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function compile(msgid) {
  const names = [];
  const pattern = msgid.split(/(\{[A-Za-z0-9_]+\})/).map((part) => {
    const name = /^\{([A-Za-z0-9_]+)\}$/.exec(part);
    if (!name) return escapeRegExp(part);
    names.push(name[1]);
    return '(.+?)';
  }).join('');
  return { regex: new RegExp(`^${pattern}$`, 's'), names, translation: texts[msgid] };
}

export function fill(template, values = {}) {
  return template.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}

// The English text in the language in use: as it stands, or as the catalog
// template it fills, its values of more than one word translated too.
export function translate(english) {
  if (language === 'en' || typeof english !== 'string') return english;
  const trimmed = english.trim();
  if (trimmed === '') return english;
  const lead = english.slice(0, english.indexOf(trimmed));
  const tail = english.slice(lead.length + trimmed.length);
  if (Object.hasOwn(texts, trimmed)) return lead + texts[trimmed] + tail;
  for (const t of templates) {
    const m = t.regex.exec(trimmed);
    if (!m) continue;
    const values = {};
    // A value of one word is a name of the user's (a program called OK).
    t.names.forEach((name, i) => { values[name] = m[i + 1].includes(' ') ? translate(m[i + 1]) : m[i + 1]; });
    return lead + fill(t.translation, values) + tail;
  }
  return english;
}

// A message given as an English template and its values, in the language
// in use: the template translated, then filled with the values (those of
// more than one word translated too).
export function t(template, values = {}) {
  if (language === 'en') return fill(template, values);
  // A text that arrived filled in English (a message of the core).
  if (!Object.hasOwn(texts, template) && Object.keys(values).length === 0) return translate(template);
  const translated = {};
  for (const [name, value] of Object.entries(values))
    translated[name] = typeof value === 'string' && value.includes(' ') ? translate(value) : value;
  return fill(texts[template] ?? template, translated);
}

/**
 * Writes messages, each an English template and its values, one after the
 * other into element, in the language in use; the English is kept, so that a
 * change of language writes them again.
 * @param {HTMLElement} element
 * @param {...({ template: string, values: Record<string, string | number> } | null)} said
 */
export function write(element, ...said) {
  const parts = said.filter(Boolean);
  const english = parts.map(({ template, values }) => fill(template, values)).join(' ');
  element.textContent = english;
  const node = element.firstChild;
  if (!node || node.nodeType !== Node.TEXT_NODE) return;
  englishOf.set(node, { english, shown: english, said: parts });
  translateTextNode(/** @type {Text} */ (node));
}

export function currentLanguage() { return language; }

function skipped(node) {
  const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  if (!element || element.closest('[translate="no"], script, style, select#language') !== null) return true;
  // Inside an element translated whole.
  return Boolean(node.parentElement?.closest('[data-translate="html"]'));
}

function translateTextNode(node) {
  if (skipped(node)) return;
  const known = englishOf.get(node);
  // A text someone else has written since is English again.
  const current = known && known.shown === node.data;
  const english = current ? known.english : node.data;
  const said = current ? known.said : undefined;
  const shown = said ? said.map(({ template, values }) => t(template, values)).join(' ') : translate(english);
  englishOf.set(node, { english, shown, said });
  if (node.data !== shown) node.data = shown;
}

// An element translated whole: its inner HTML, white space as single spaces,
// is the catalog's key.
function translateHtml(element) {
  const known = htmlEnglish.get(element);
  // Markup someone else has written since is English again.
  const current = known && known.shown === element.innerHTML;
  const english = current ? known.english : element.innerHTML.replace(/\s+/g, ' ').trim();
  const wanted = language === 'en' ? english : texts[english] ?? english;
  if (!current || known.wanted !== wanted) element.innerHTML = wanted;
  htmlEnglish.set(element, { english, wanted, shown: element.innerHTML });
}

function translateAttributes(element) {
  if (skipped(element)) return;
  if (element.matches('[data-translate="html"]')) translateHtml(element);
  let record = attributeEnglish.get(element);
  if (!record) attributeEnglish.set(element, (record = {}));
  for (const name of ATTRIBUTES) {
    const value = element.getAttribute(name);
    if (value === null) continue;
    const known = record[name];
    const english = known && known.shown === value ? known.english : value;
    const shown = translate(english);
    record[name] = { english, shown };
    if (value !== shown) element.setAttribute(name, shown);
  }
}

function translateTree(root) {
  if (root.nodeType === Node.TEXT_NODE) { translateTextNode(root); return; }
  if (root.nodeType !== Node.ELEMENT_NODE) return;
  translateAttributes(root);
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) translateTextNode(node);
    else translateAttributes(node);
  }
}

const headEnglish = {};
function translateHead() {
  headEnglish.title ??= document.title;
  document.title = translate(headEnglish.title);
  const description = document.querySelector('meta[name="description"]');
  if (!(description instanceof HTMLMetaElement)) return;
  headEnglish.description ??= description.content;
  description.content = translate(headEnglish.description);
}

export function setLanguage(wanted) {
  language = Object.hasOwn(catalogs, wanted) ? wanted : 'en';
  texts = catalogs[language] ?? {};
  templates = Object.keys(texts).filter((msgid) => /\{[A-Za-z0-9_]+\}/.test(msgid)).map(compile)
    // The most literal text first: "{name} holds..." before "{name}: {reason}".
    .sort((a, b) => b.regex.source.replace(/\(\.\+\?\)/g, '').length - a.regex.source.replace(/\(\.\+\?\)/g, '').length);
  document.documentElement.lang = language;
  translateHead();
  translateTree(document.body);
  const menu = document.getElementById('language');
  if (menu instanceof HTMLSelectElement) menu.value = language;
}

// The language to start in: the remembered choice, else the browser's.
export function startLanguage(storage = globalThis.localStorage, preferred = navigator.languages ?? [navigator.language]) {
  let remembered = null;
  try { remembered = storage?.getItem(STORAGE_KEY); } catch { /* storage may be off */ }
  if (remembered && Object.hasOwn(LANGUAGE_NAMES, remembered)) return remembered;
  for (const tag of preferred) {
    const base = String(tag).toLowerCase().split('-')[0];
    if (Object.hasOwn(LANGUAGE_NAMES, base)) return base;
  }
  return 'en';
}

// The language menu, at the top of the page.
function addMenu() {
  const wrapper = document.createElement('div');
  wrapper.className = 'language';
  wrapper.setAttribute('translate', 'no');
  const label = document.createElement('label');
  label.htmlFor = 'language';
  label.textContent = 'Language';
  const menu = document.createElement('select');
  menu.id = 'language';
  menu.setAttribute('autocomplete', 'off');
  for (const [code, name] of Object.entries(LANGUAGE_NAMES)) {
    const option = document.createElement('option');
    option.value = code;
    option.lang = code;
    option.textContent = name;
    menu.append(option);
  }
  menu.addEventListener('change', () => {
    try { localStorage.setItem(STORAGE_KEY, menu.value); } catch { /* not remembered */ }
    setLanguage(menu.value);
    label.textContent = t('Language');
  });
  wrapper.append(label, menu);
  const header = document.querySelector('header') ?? document.body;
  header.prepend(wrapper);
  return label;
}

// Texts written later (messages, hints, the core's answers) follow too.
function follow() {
  new MutationObserver((records) => {
    if (language === 'en') return;
    for (const record of records) {
      if (record.type === 'characterData') translateTextNode(record.target);
      else if (record.type === 'attributes') translateAttributes(record.target);
      else record.addedNodes.forEach((node) => translateTree(node));
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ATTRIBUTES });
}

const label = addMenu();
setLanguage(startLanguage());
label.textContent = t('Language');
follow();
