// The reference figures for bench_highlight: the same samples and snippets through
// highlight.js under node, with the same 60 grammars and the same detection subset.
// Run from the repository root: node bench/bench_highlight_node.js
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const hljs = require(path.join(root, 'node_modules/highlight.js/lib/core'));
// Our language names and the grammar each maps to (as in SyntaxHighlighterEngine.cpp).
const languages = {
  appleScript: 'applescript', arduino: 'arduino', awk: 'awk', bash: 'bash', basic: 'basic',
  c: 'c', cPlusPlus: 'cpp', cSharp: 'csharp', clojure: 'clojure', css: 'css', dart: 'dart',
  delphi: 'delphi', diff: 'diff', django: 'django', dockerfile: 'dockerfile', elixir: 'elixir',
  elm: 'elm', erlang: 'erlang', gherkin: 'gherkin', go: 'go', gradle: 'gradle',
  graphQL: 'graphql', haskell: 'haskell', html: 'xml', java: 'java', javaScript: 'javascript',
  json: 'json', julia: 'julia', kotlin: 'kotlin', latex: 'latex', less: 'less', lisp: 'lisp',
  lua: 'lua', makefile: 'makefile', markdown: 'markdown', mathematica: 'mathematica',
  matlab: 'matlab', nix: 'nix', objectiveC: 'objectivec', perl: 'perl', php: 'php',
  phpTemplate: 'php-template', plaintext: 'plaintext', postgreSQL: 'pgsql',
  protocolBuffers: 'protobuf', python: 'python', pythonRepl: 'python-repl', r: 'r',
  ruby: 'ruby', rust: 'rust', scala: 'scala', scss: 'scss', shell: 'shell', sql: 'sql',
  swift: 'swift', toml: 'ini', typeScript: 'typescript', visualBasic: 'vbnet',
  webAssembly: 'wasm', yaml: 'yaml',
};
const grammars = Object.values(languages);
const nameOf = Object.fromEntries(Object.entries(languages).map(([k, v]) => [v, k]));

const loadStart = process.hrtime.bigint();
for (const g of grammars)
  hljs.registerLanguage(g, require(path.join(root, 'node_modules/highlight.js/lib/languages', g)));
const loadMs = Number(process.hrtime.bigint() - loadStart) / 1e6;

const sampleDir = path.join(root, 'tests/code/samples');
const read = (name) => fs.readFileSync(path.join(sampleDir, name + '.txt'), 'utf8');

function snippet(lines) {
  const base = read('python').split('\n').filter((l, i, a) => i < a.length - 1);
  const out = [];
  for (let i = 0; out.length < lines; i++) out.push(base[i % base.length]);
  return out.join('\n') + '\n';
}

function time(fn, runs) {
  fn();
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; i++) fn();
  return Number(process.hrtime.bigint() - start) / 1e6 / runs;
}

const firstStart = process.hrtime.bigint();
hljs.highlightAuto(read('python'), grammars);
const firstMs = Number(process.hrtime.bigint() - firstStart) / 1e6 + loadMs;

let correct = 0;
const misses = [];
for (const name of Object.keys(languages)) {
  const detected = nameOf[hljs.highlightAuto(read(name), grammars).language] || 'plaintext';
  if (detected === name) correct++;
  else misses.push(`${name}->${detected}`);
}
const total = Object.keys(languages).length;
console.log(`node highlight.js ${require(path.join(root, 'node_modules/highlight.js/package.json')).version}`);
console.log(`first request (load 60 grammars + auto-detect python sample): ${firstMs.toFixed(1)} ms`);
for (const lines of [100, 500, 1000]) {
  const code = snippet(lines);
  console.log(`auto-detect + highlight, ${lines} lines: ${time(() => hljs.highlightAuto(code, grammars), 5).toFixed(1)} ms`);
  console.log(`highlight as python, ${lines} lines: ${time(() => hljs.highlight(code, { language: 'python' }), 5).toFixed(1)} ms`);
}
console.log(`detection top-1: ${correct}/${total} = ${(100 * correct / total).toFixed(1)} %`);
console.log(`misses: ${misses.join(' ')}`);
