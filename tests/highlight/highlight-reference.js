// The reference the native highlighter is held to: highlight.js itself, under node, with the
// same grammars registered in the library's own order.
//
//   node highlight-reference.js <node_modules> <samples dir | cases.json> <grammar>...
//
// Prints JSON: for every sample file (or every entry of a JSON object of named texts, which
// can hold what no UTF-8 file can, such as lone surrogates), its highlight in every grammar
// (HTML, ignoring illegals, as the card asks for it) and highlight.js's automatic detection
// of it. Every character past ASCII is written as a \u escape, so lone surrogates arrive.
'use strict';
const fs = require('fs');
const path = require('path');

const [modulesDir, samplesDir, ...grammars] = process.argv.slice(2);
const hljsDir = path.resolve(modulesDir, 'highlight.js');
// The library's own registration order, read from its index without loading every grammar
// into the shared instance.
const index = fs.readFileSync(path.join(hljsDir, 'lib/index.js'), 'utf8');
const order = [...index.matchAll(/registerLanguage\('([^']+)'/g)].map((m) => m[1]);
const hljs = require(path.join(hljsDir, 'lib/core'));
for (const name of order.filter((n) => grammars.includes(n)))
  hljs.registerLanguage(name, require(path.join(hljsDir, 'lib/languages', name)));

const samples = samplesDir.endsWith('.json')
  ? JSON.parse(fs.readFileSync(samplesDir, 'utf8'))
  : Object.fromEntries(fs.readdirSync(samplesDir).sort()
    .map((file) => [file, fs.readFileSync(path.join(samplesDir, file), 'utf8')]));
const out = {};
for (const [file, code] of Object.entries(samples)) {
  const entry = { highlight: {} };
  for (const grammar of grammars)
    entry.highlight[grammar] = hljs.highlight(code, { language: grammar, ignoreIllegals: true }).value;
  const auto = hljs.highlightAuto(code);
  entry.auto = { language: auto.language || '', html: auto.value };
  out[file] = entry;
}
process.stdout.write(JSON.stringify(out).replace(/[\u007f-\uffff]/g,
  (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')));
