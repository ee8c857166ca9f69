// Checks that the build is exactly the three assets the shell embeds, that the document
// carries no inline script (the page runs under script-src 'self') and prints the gzip
// sizes against the budget.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

const dist = new URL('../dist/', import.meta.url).pathname;
// The script grew past 80 KB with the page's own texts in three languages (every error code a
// user can meet, history entries, the confirmations), the start folder, the accounts' meters
// and the Stop offer on a busy refusal, which the page cannot fetch later.
const BUDGET = { js: 96 * 1024, css: 15 * 1024 };

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    return statSync(p).isDirectory() ? walk(p) : [relative(dist, p)];
  });
}

const files = walk(dist).sort();
const problems = [];
const scripts = files.filter((f) => /^assets\/[^/]+-[\w-]{6,}\.js$/.test(f));
const styles = files.filter((f) => /^assets\/[^/]+-[\w-]{6,}\.css$/.test(f));
if (files.length !== 3 || !files.includes('index.html') || scripts.length !== 1 || styles.length !== 1) {
  problems.push(`expected index.html, one hashed script and one hashed stylesheet, got: ${files.join(', ')}`);
}
const html = files.includes('index.html') ? readFileSync(join(dist, 'index.html'), 'utf8') : '';
if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(html)) problems.push('index.html carries an inline script');
if (!/<html lang="zh-CN">/.test(html)) problems.push('index.html must declare lang "zh-CN"');
if (!/<title>Velmora<\/title>/.test(html)) problems.push('index.html must carry the title "Velmora"');
if (!/<div id="root"><\/div>/.test(html)) problems.push('index.html must hold an empty #root');

for (const f of files) {
  const raw = readFileSync(join(dist, f));
  const gz = gzipSync(raw, { level: 9 }).length;
  const kind = f.endsWith('.js') ? 'js' : f.endsWith('.css') ? 'css' : null;
  const budget = kind ? BUDGET[kind] : null;
  const line =
    `${f.padEnd(36)} ${(raw.length / 1024).toFixed(2).padStart(8)} KB   gzip ${(gz / 1024).toFixed(2).padStart(7)} KB` +
    (budget ? `   (budget ${(budget / 1024).toFixed(0)} KB)` : '');
  console.log(`[size] ${line}`);
  if (budget && gz > budget) problems.push(`${f} is ${(gz / 1024).toFixed(2)} KB gzip, over ${budget / 1024} KB`);
}
if (problems.length) {
  for (const p of problems) console.error(`[size] error: ${p}`);
  process.exit(1);
}
