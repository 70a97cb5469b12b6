// Writes the grammars of the pinned highlight.js as data for the native highlighter.
//
//   node scripts/export-highlight.js <node_modules> <output.json> <grammar>...
//
// highlight.js compiles every grammar itself (variants expanded, `self` and `starts`
// resolved, beginKeywords, match and multi-class scopes rewritten); this script walks the
// compiled modes and writes them out with every pattern translated from JavaScript regular
// expression syntax to PCRE2's. Grammar callbacks cannot be data: each known one is written
// as the name of the native function that does the same, and an unknown one stops the build,
// so an upgrade of highlight.js can never quietly highlight differently.
'use strict';
const fs = require('fs');
const path = require('path');

const [modulesDir, outFile, ...wanted] = process.argv.slice(2);
if (!modulesDir || !outFile || wanted.length === 0) {
  console.error('usage: export-highlight.js <node_modules> <output.json> <grammar>...');
  process.exit(2);
}
const hljsDir = path.resolve(modulesDir, 'highlight.js');
const hljs = require(path.join(hljsDir, 'lib/core'));

// Auto-detection breaks relevance ties by registration order, so register in the library's
// own order, read from its index (loading the index would register every grammar it has into
// the one shared instance, and sub-language detection would then see them all).
const index = fs.readFileSync(path.join(hljsDir, 'lib/index.js'), 'utf8');
const order = [...index.matchAll(/registerLanguage\('([^']+)'/g)]
  .map((m) => m[1])
  .filter((name) => wanted.includes(name));
const missing = wanted.filter((name) => !order.includes(name));
if (missing.length) fail(`highlight.js has no grammar named ${missing.join(', ')}`);
for (const name of order)
  hljs.registerLanguage(name, require(path.join(hljsDir, 'lib/languages', name)));

function fail(message) {
  console.error(`export-highlight: ${message}`);
  process.exit(1);
}

// ---- callbacks ----------------------------------------------------------------------------

const normalise = (fn) => fn.toString().replace(/\s+/g, ' ').trim();
const mathematicaSymbols = (() => {
  const file = fs.readFileSync(path.join(hljsDir, 'lib/languages/mathematica.js'), 'utf8');
  const start = file.indexOf('const SYSTEM_SYMBOLS = [');
  const end = file.indexOf('];', start);
  if (start < 0 || end < 0) return null;
  return JSON.parse(file.slice(start + 'const SYSTEM_SYMBOLS = '.length, end + 1).replace(/'/g, '"')
    .replace(/,\s*\]$/, ']'));
})();
// Function text (whitespace folded) to the native callback that does the same.
const knownCallbacks = new Map([
  [`function skipIfHasPrecedingDot(match, response) { const before = match.input[match.index - 1]; if (before === ".") { response.ignoreMatch(); } }`, 'precedingDot'],
  [`(m, resp) => { resp.data._beginMatch = m[1]; }`, 'rememberGroup1'],
  [`(m, resp) => { resp.data._beginMatch = m[1] || m[2]; }`, 'rememberGroup1Or2'],
  [`(m, resp) => { if (resp.data._beginMatch !== m[1]) resp.ignoreMatch(); }`, 'endSameAsBegin'],
  [`(m, resp) => { if (m.index !== 0) resp.ignoreMatch(); }`, 'atStart'],
  [`(match, response) => { if (!SYSTEM_SYMBOLS_SET.has(match[0])) response.ignoreMatch(); }`, 'mathematicaSymbol'],
]);
function callbackName(fn, where) {
  const text = normalise(fn);
  if (knownCallbacks.has(text)) return knownCallbacks.get(text);
  // The JSX tag opening of JavaScript and TypeScript is long; its distinctive lines identify it.
  if (text.includes('nextChar === "<" ||') && text.includes('hasClosingTag(match, { after: afterMatchIndex })') &&
      text.includes('/^\\s+extends\\s+/'))
    return 'jsxTagOpening';
  fail(`${where} has a callback the native highlighter does not know:\n${fn.toString()}\n` +
    'Add a native function for it to src/highlight/HighlightGrammar.cpp and to the table in this script.');
}

// ---- JavaScript regular expressions to PCRE2 ----------------------------------------------

const LINE_END = '\\n\\r\\x{2028}\\x{2029}';
const JS_SPACE = '\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}';

function countGroups(src) {
  return new RegExp(src + '|').exec('').length - 1;
}

function hex(code) {
  return `\\x{${code.toString(16)}}`;
}

// JavaScript semantics kept: `.` and `^`/`$` (multiline) know JavaScript's four line
// terminators, `\s` its Unicode spaces, `[^]` matches anything and `[]` nothing, escapes
// PCRE2 reads differently (\a \e \h \v \Q \p without u ...) are literal, legacy octal.
function translate(src, unicode) {
  const groups = countGroups(src);
  let out = '';
  let inClass = false;
  let i = 0;
  const isHex = (s) => /^[0-9a-fA-F]+$/.test(s);
  while (i < src.length) {
    const c = src[i];
    if (c === '\\') {
      const n = src[i + 1];
      if (n === undefined) fail(`trailing backslash in /${src}/`);
      if (/[1-9]/.test(n) && !inClass) {
        const digits = /^[0-9]+/.exec(src.slice(i + 1))[0];
        if (Number(digits) <= groups) {
          out += `\\g{${Number(digits)}}`;
          i += 1 + digits.length;
          continue;
        }
      }
      if (/[0-7]/.test(n) && !unicode) {
        const oct = /^[0-7]{1,3}/.exec(src.slice(i + 1))[0];
        let take = oct;
        while (parseInt(take, 8) > 255) take = take.slice(0, -1);
        out += hex(parseInt(take, 8));
        i += 1 + take.length;
        continue;
      }
      if (n === '0') { out += hex(0); i += 2; continue; }
      if (n === '8' || n === '9') { out += n; i += 2; continue; }
      if ('dDwW'.includes(n)) { out += '\\' + n; i += 2; continue; }
      if (n === 's') { out += inClass ? JS_SPACE : `[${JS_SPACE}]`; i += 2; continue; }
      if (n === 'S') { out += inClass ? '\\S' : `[^${JS_SPACE}]`; i += 2; continue; }
      if (n === 'b') { out += inClass ? hex(8) : '\\b'; i += 2; continue; }
      if (n === 'B' && !inClass) { out += '\\B'; i += 2; continue; }
      if ('tnrf'.includes(n)) { out += '\\' + n; i += 2; continue; }
      if (n === 'v') { out += hex(11); i += 2; continue; }
      if (n === 'c' && /[a-zA-Z]/.test(src[i + 2] || '')) {
        out += hex(src.charCodeAt(i + 2) % 32);
        i += 3;
        continue;
      }
      if (n === 'x' && isHex(src.slice(i + 2, i + 4)) && src.slice(i + 2, i + 4).length === 2) {
        out += hex(parseInt(src.slice(i + 2, i + 4), 16));
        i += 4;
        continue;
      }
      if (n === 'u') {
        if (unicode && src[i + 2] === '{') {
          const close = src.indexOf('}', i + 3);
          out += hex(parseInt(src.slice(i + 3, close), 16));
          i = close + 1;
          continue;
        }
        const h = src.slice(i + 2, i + 6);
        if (h.length === 4 && isHex(h)) {
          let code = parseInt(h, 16);
          let len = 6;
          const low = src.slice(i + 8, i + 12);
          if (unicode && code >= 0xd800 && code <= 0xdbff && src.slice(i + 6, i + 8) === '\\u' &&
              isHex(low) && parseInt(low, 16) >= 0xdc00 && parseInt(low, 16) <= 0xdfff) {
            code = 0x10000 + ((code - 0xd800) << 10) + (parseInt(low, 16) - 0xdc00);
            len = 12;
          }
          out += hex(code);
          i += len;
          continue;
        }
      }
      if (unicode && (n === 'p' || n === 'P') && src[i + 2] === '{') {
        const close = src.indexOf('}', i + 3);
        out += src.slice(i, close + 1);
        i = close + 1;
        continue;
      }
      if (n === 'k' && src[i + 2] === '<') {
        const close = src.indexOf('>', i + 3);
        out += src.slice(i, close + 1);
        i = close + 1;
        continue;
      }
      // Any other escape is the character itself.
      out += /[a-zA-Z0-9_]/.test(n) ? n : (n.charCodeAt(0) > 0x7e ? n : '\\' + n);
      i += 2;
      continue;
    }
    if (inClass) {
      if (c === ']') inClass = false;
      out += c === '[' ? '\\[' : c;
      i += 1;
      continue;
    }
    if (c === '[') {
      if (src.startsWith('[^]', i)) { out += '[\\s\\S]'; i += 3; continue; }
      if (src.startsWith('[]', i)) { out += '(?!)'; i += 2; continue; }
      inClass = true;
      if (src[i + 1] === '^') { out += '[^'; i += 2; } else { out += '['; i += 1; }
      // A `]` right after the opening is a character in PCRE2 but ends the class in
      // JavaScript; the empty classes were handled above, so it cannot occur here.
      continue;
    }
    if (c === '.') { out += `[^${LINE_END}]`; i += 1; continue; }
    if (c === '^') { out += `(?<![^${LINE_END}])`; i += 1; continue; }
    if (c === '$') { out += `(?![^${LINE_END}])`; i += 1; continue; }
    out += c;
    i += 1;
  }
  return out;
}

// The native engine shows a Unicode pattern each lone surrogate of the text as a private-use
// character (U+E000 to U+E7FF) where JavaScript sees a surrogate: the two must be alike to the
// pattern. Properties that hold neither are fine, and so are code points outside both ranges
// (a range of characters that covers one of them partly has an end inside).
const FOREIGN_PROPERTIES = new Set(['L', 'Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'M', 'Mn', 'Mc', 'Me',
  'N', 'Nd', 'Nl', 'No', 'P', 'Pc', 'Pd', 'Ps', 'Pe', 'Pi', 'Pf', 'Po', 'S', 'Sm', 'Sc', 'Sk',
  'So', 'Z', 'Zs', 'Zl', 'Zp', 'XID_Start', 'XID_Continue', 'ID_Start', 'ID_Continue',
  'Alphabetic', 'White_Space']);
function checkSurrogateStandIn(translated, src) {
  for (const m of translated.matchAll(/\\[pP]\{([^}]*)\}/g))
    if (!FOREIGN_PROPERTIES.has(m[1]))
      fail(`/${src}/ names the property ${m[1]}, which may tell a lone surrogate from its stand-in`);
  const points = [...translated.matchAll(/\\x\{([0-9a-f]+)\}/g)].map((m) => parseInt(m[1], 16));
  for (const c of translated) points.push(c.codePointAt(0));
  if (points.some((code) => code >= 0xd800 && code <= 0xe7ff))
    fail(`/${src}/ names a surrogate or private-use character, which may tell a lone surrogate from its stand-in`);
}

// ---- the compiled modes -------------------------------------------------------------------

// What the data means. Raise it with any change the reader must know of; a reader refuses a
// format other than its own.
const FORMAT = 1;
// Records are arrays, which load faster than objects; their fields are named once here, in the
// data, and the reader finds each field it needs by name and refuses data missing one or
// bringing one it does not know. Rules lie flat in their mode's `rules`, one after another.
const LAYOUTS = {
  mode: ['scope', 'beginScope', 'endScope', 'end', 'keywordPattern', 'keywords', 'relevance',
    'subLanguage', 'flags', 'beforeBegin', 'onBegin', 'onEnd', 'rules', 'starts'],
  // The bits of a mode's `flags`, lowest first.
  modeFlags: ['skip', 'excludeBegin', 'excludeEnd', 'returnBegin', 'returnEnd', 'endsParent',
    'endsWithParent'],
  rule: ['pattern', 'type', 'mode'],
  regex: ['source', 'groups'],
  keywordGroup: ['scope', 'relevance', 'words'],
};
function record(kind, fields) {
  const names = Object.keys(fields);
  const layout = LAYOUTS[kind];
  if (names.length !== layout.length || names.some((n) => !layout.includes(n)))
    fail(`a ${kind} record has the fields ${names.join(', ')}, its layout ${layout.join(', ')}`);
  return layout.map((n) => fields[n]);
}
let usesMathematica = false;

const source = (re) => (re == null ? null : typeof re === 'string' ? re : re.source);
const regexTable = [];
const regexIndex = new Map();
function regex(re, language) {
  const src = source(re);
  if (src == null) return -1;
  const unicode = !!language.unicodeRegex;
  const key = (unicode ? 'u' : '-') + src;
  if (regexIndex.has(key)) return regexIndex.get(key);
  let translated;
  try {
    translated = translate(src, unicode);
  } catch (e) {
    fail(`cannot translate /${src}/: ${e.message}`);
  }
  if (unicode) checkSurrogateStandIn(translated, src);
  regexTable.push(record('regex', { source: translated, groups: countGroups(src) }));
  regexIndex.set(key, regexTable.length - 1);
  return regexTable.length - 1;
}

const keywordTable = [];
const keywordIndex = new Map();
function keywords(compiled) {
  if (!compiled) return -1;
  const entries = Object.keys(compiled).map((w) => [w, compiled[w][0], compiled[w][1]]);
  const key = JSON.stringify(entries);
  if (keywordIndex.has(key)) return keywordIndex.get(key);
  // Grouped by scope and relevance: far smaller than one entry per word. Words may hold
  // spaces (Java lists 'const '), so they stay a list.
  const groups = {};
  for (const [word, scope, relevance] of entries) {
    const k = `${scope}|${relevance}`;
    (groups[k] = groups[k] || []).push(word);
  }
  keywordTable.push(Object.entries(groups).map(([k, words]) => {
    const bar = k.lastIndexOf('|');
    return record('keywordGroup', { scope: k.slice(0, bar), relevance: Number(k.slice(bar + 1)), words });
  }));
  keywordIndex.set(key, keywordTable.length - 1);
  return keywordTable.length - 1;
}

function scopeObject(scope) {
  if (!scope) return undefined;
  if (scope._wrap) return { wrap: scope._wrap };
  if (scope._multi) {
    const groups = {};
    for (const k of Object.keys(scope)) if (/^\d+$/.test(k)) groups[k] = scope[k] === undefined ? '' : scope[k];
    return { multi: groups, emit: Object.keys(scope._emit).map(Number) };
  }
  return undefined;
}

function exportLanguage(name) {
  hljs.highlight('', { language: name, ignoreIllegals: true });
  const language = hljs.getLanguage(name);
  if (language.__emitTokens) fail(`${name} emits its own tokens, which the native highlighter cannot run`);
  if (language.compilerExtensions && language.compilerExtensions.length)
    fail(`${name} brings compiler extensions, which the native highlighter cannot run`);
  const ids = new Map();
  const modes = [];
  const visit = (mode) => {
    if (ids.has(mode)) return ids.get(mode);
    const id = modes.length;
    ids.set(mode, id);
    modes.push(null);
    // Data the runtime never reads (a shebang's binary name and such) may sit on a mode;
    // a function it would call must be one the native highlighter has.
    for (const key in mode) {
      if (typeof mode[key] === 'function' && !['on:begin', 'on:end', '__beforeBegin', 'rawDefinition'].includes(key))
        fail(`${name}: mode property "${key}" is a function the native highlighter does not know`);
    }
    const out = record('mode', {
      scope: typeof mode.scope === 'string' ? mode.scope : '',
      beginScope: scopeObject(mode.beginScope) || null,
      endScope: scopeObject(mode.endScope) || null,
      end: mode.endRe ? regex(mode.end, language) : -1,
      keywordPattern: regex(mode.keywordPatternRe, language),
      keywords: mode.keywords ? keywords(mode.keywords) : -1,
      relevance: mode.relevance,
      subLanguage: mode.subLanguage != null ? mode.subLanguage : null,
      flags: LAYOUTS.modeFlags.reduce((bits, flag, i) => bits | (mode[flag] ? 1 << i : 0), 0),
      beforeBegin: mode.__beforeBegin ? callbackName(mode.__beforeBegin, `${name} (beforeBegin)`) : '',
      onBegin: mode['on:begin'] ? callbackName(mode['on:begin'], `${name} (on:begin)`) : '',
      onEnd: mode['on:end'] ? callbackName(mode['on:end'], `${name} (on:end)`) : '',
      // The rules of the mode's matcher in highlight.js's order (begins, end, illegal).
      rules: [].concat(...mode.matcher.rules.map(([re, opts]) => {
        const type = opts.type === 'begin' ? 0 : opts.type === 'end' ? 1 : 2;
        return record('rule', { pattern: regex(re, language), type, mode: opts.type === 'begin' ? visit(opts.rule) : -1 });
      })),
      starts: mode.starts ? visit(mode.starts) : -1,
    });
    if (out[LAYOUTS.mode.indexOf('onBegin')] === 'mathematicaSymbol') usesMathematica = true;
    modes[id] = out;
    return id;
  };
  visit(language);
  const aliases = {};
  for (const k of Object.keys(language.classNameAliases || {})) aliases[k] = language.classNameAliases[k];
  return {
    name,
    caseInsensitive: !!language.case_insensitive,
    unicode: !!language.unicodeRegex,
    disableAutodetect: !!language.disableAutodetect,
    supersetOf: language.supersetOf || '',
    classNameAliases: aliases,
    modes,
  };
}

const languages = order.map(exportLanguage);
// Sub-languages may be named by an alias ("js"); the engine resolves them as the library does.
const aliases = {};
for (const name of order)
  for (const alias of hljs.getLanguage(name).aliases || []) aliases[alias] = name;
if (usesMathematica && !mathematicaSymbols) fail('cannot read the Mathematica symbol list');
const out = {
  format: FORMAT,
  version: hljs.versionString,
  layouts: LAYOUTS,
  languages,
  aliases,
  regexes: regexTable,
  keywords: keywordTable,
  mathematicaSymbols: usesMathematica ? mathematicaSymbols : [],
};
fs.mkdirSync(path.dirname(outFile), { recursive: true });
fs.writeFileSync(outFile, JSON.stringify(out));
