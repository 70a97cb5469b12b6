// The reference figures for bench_highlight: the same inputs through highlight.js under node,
// with the same grammars registered in the library's own order, doing the same work as a
// code card's request (detection judges the first 100 lines, then the whole text is
// highlighted in the language found). bench_highlight runs this itself and prints both.
//
//   node bench/bench_highlight_node.js <lines>...   (prints JSON)
'use strict';
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const hljsDir = path.join(root, 'node_modules/highlight.js');
const grammars = ('applescript arduino awk bash basic c cpp csharp clojure css dart delphi diff ' +
  'django dockerfile elixir elm erlang gherkin go gradle graphql haskell xml java javascript json ' +
  'julia kotlin latex less lisp lua makefile markdown mathematica matlab nix objectivec perl php ' +
  'php-template plaintext pgsql protobuf python python-repl r ruby rust scala scss shell sql swift ' +
  'ini typescript vbnet wasm yaml').split(' ');
const index = fs.readFileSync(path.join(hljsDir, 'lib/index.js'), 'utf8');
const order = [...index.matchAll(/registerLanguage\('([^']+)'/g)].map((m) => m[1])
  .filter((n) => grammars.includes(n));

const firstStart = process.hrtime.bigint();
const hljs = require(path.join(hljsDir, 'lib/core'));
for (const g of order) hljs.registerLanguage(g, require(path.join(hljsDir, 'lib/languages', g)));
const read = (name) => fs.readFileSync(path.join(root, 'tests/highlight/samples', name + '.txt'), 'utf8');

function request(code, language) {
  if (language) return hljs.highlight(code, { language, ignoreIllegals: true });
  let end = 0;
  for (let lines = 0; lines < 100 && end < code.length; lines++) {
    const next = code.indexOf('\n', end);
    end = next < 0 ? code.length : next + 1;
  }
  const sample = code.substring(0, Math.min(end, 8000));
  const auto = hljs.highlightAuto(sample);
  if (sample.length === code.length) return auto;
  return hljs.highlight(code, { language: auto.language || 'plaintext', ignoreIllegals: true });
}

request(read('python'));
const firstMs = Number(process.hrtime.bigint() - firstStart) / 1e6;

function snippet(lines) {
  const base = read('python').split('\n').slice(0, -1);
  const out = [];
  for (let i = 0; out.length < lines; i++) out.push(base[i % base.length]);
  return out.join('\n') + '\n';
}

function time(fn) {
  fn();
  const runs = [];
  const deadline = Date.now() + 2000;
  do {
    const start = process.hrtime.bigint();
    fn();
    runs.push(Number(process.hrtime.bigint() - start) / 1e6);
  } while (runs.length < 3 || (Date.now() < deadline && runs.length < 20));
  runs.sort((a, b) => a - b);
  return runs[Math.floor(runs.length / 2)];
}

const out = { version: require(path.join(hljsDir, 'package.json')).version, firstMs, sizes: [] };
for (const lines of process.argv.slice(2).map(Number)) {
  const code = snippet(lines);
  out.sizes.push({
    lines,
    highlightMs: time(() => request(code, 'python')),
    autoMs: time(() => request(code)),
    peakRssMB: process.resourceUsage().maxRSS / 1024,
  });
}
process.stdout.write(JSON.stringify(out));
