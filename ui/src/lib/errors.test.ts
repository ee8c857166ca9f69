import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BridgeError } from './bridge';
import { errorKey, errorMessage, REASON_KEYS, REASON_VALUES } from './errors';
import { LOCALES } from './i18n';

const SRC = resolve(__dirname, '../../../src');

interface Row {
  code: string;
  english: string;
}

/** The rows of the back-end's table of failures (src/base/error_texts.h). */
function parseRows(header: string): Row[] {
  const rows: Row[] = [];
  for (const m of header.matchAll(/X\(\w+, "([a-z0-9-]+)", \w+, "((?:[^"\\]|\\.)*)"\)/g)) {
    rows.push({ code: m[1]!, english: m[2]!.replace(/\\(.)/g, '$1') });
  }
  return rows;
}

/** The codes of AppError's fixed kinds, as its code() names them. */
function fixedCodes(source: string): string[] {
  const body = source.slice(source.indexOf('std::string AppError::code() const'));
  return [...body.slice(0, body.indexOf('\n}\n')).matchAll(/return "([a-z-]+)";/g)].map((m) => m[1]!);
}

const placeholders = (text: string) => new Set([...text.matchAll(/\{(\d)\}/g)].map((m) => Number(m[1])));
const valueCount = (text: string) => Math.max(0, ...[...placeholders(text)].map((n) => n + 1));

type Tables = Readonly<Record<string, Readonly<Record<string, string>>>>;

/**
 * What keeps a code from reading well in every language: no text for it in a table, or a
 * text that inserts a value the code does not send, or that inserts other values than the
 * English one does. Rows sharing a code give the values all of them send.
 */
function textProblems(rows: readonly Row[], tables: Tables): string[] {
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.code, Math.min(counts.get(row.code) ?? Infinity, valueCount(row.english)));
  const problems: string[] = [];
  const langs = Object.keys(tables);
  for (const [code, count] of counts) {
    const base = errorKey(code);
    const keys = Object.keys(tables.en ?? {}).filter((k) => k === base || k.startsWith(`${base}@`));
    if (keys.length === 0) problems.push(`${code}: no text`);
    for (const key of keys) {
      const english = [...placeholders(tables.en?.[key] ?? '')].sort().join();
      for (const lang of langs) {
        const text = tables[lang]?.[key];
        if (text === undefined) {
          problems.push(`${code}: no ${lang} text`);
          continue;
        }
        const used = placeholders(text);
        if ([...used].some((n) => n >= count)) problems.push(`${code}: ${lang} inserts a value beyond the ${count} sent`);
        if ([...used].sort().join() !== english) problems.push(`${code}: ${lang} inserts other values than en`);
      }
    }
  }
  return problems;
}

const header = readFileSync(resolve(SRC, 'base/error_texts.h'), 'utf8');
const rows = parseRows(header);
const tables = LOCALES as unknown as Tables;
// Prose in Latin letters: three words in a row. Commands in backticks are not prose.
const LATIN_SENTENCE = /[A-Za-z]{3,}(?: [A-Za-z]{2,}){2,}/;
const prose = (text: string) => text.replace(/`[^`]*`/g, '');

describe('error texts', () => {
  it('word every code of the back-end in the three languages, with the values it sends', () => {
    // Every row is read: one written in another shape would escape the checks below.
    expect(rows.length).toBe(header.match(/^\s*X\(/gm)?.length);
    expect(rows.length).toBeGreaterThan(50);
    expect(rows.map((r) => r.code)).toEqual(expect.arrayContaining(['update-signature-malformed', 'no-terminal', 'busy']));
    expect(textProblems(rows, tables)).toEqual([]);
    const fixed = fixedCodes(readFileSync(resolve(SRC, 'base/app_error.cpp'), 'utf8'));
    expect(fixed).toEqual(expect.arrayContaining(['profile-not-found', 'io', 'serialization']));
    for (const code of fixed) expect(Object.keys(tables.en!), code).toContain(errorKey(code));
  });

  it('find a planted code without a text, and a text that inserts a value the code does not send', () => {
    expect(textProblems([...rows, { code: 'planted-failure', english: 'planted {0}' }], tables)).toEqual(['planted-failure: no text']);
    // not-a-folder's texts insert the path; a row that sends nothing leaves them short.
    expect(textProblems([{ code: 'not-a-folder', english: 'no folder' }], tables)).toEqual([
      'not-a-folder: zh inserts a value beyond the 0 sent',
      'not-a-folder: en inserts a value beyond the 0 sent',
      'not-a-folder: ja inserts a value beyond the 0 sent',
    ]);
    const dropped = { ...tables, ja: { ...tables.ja, 'err.notAFolder': 'フォルダではありません。' } };
    expect(textProblems([{ code: 'not-a-folder', english: '{0} is not a folder' }], dropped)).toEqual([
      'not-a-folder: ja inserts other values than en',
    ]);
  });

  it('keep English out of Chinese and Japanese, and differ from the back-end text', () => {
    const codes = [...new Set(rows.map((r) => r.code))];
    for (const code of codes) {
      const params = code === 'update-unreachable' ? ['dns'] : ['1', '2', '3'];
      const english = 'the English text';
      for (const lang of ['en', 'zh', 'ja']) {
        const text = errorMessage(new BridgeError(english, code, params), lang, 'linux');
        expect(text, `${code} in ${lang}`).not.toBe(english);
        if (lang !== 'en') expect(prose(text), `${code} in ${lang}`).not.toMatch(LATIN_SENTENCE);
      }
    }
    for (const keys of [...Object.values(REASON_KEYS), ...Object.values(REASON_VALUES).map((r) => r.keys)]) {
      for (const key of Object.values(keys)) {
        for (const lang of ['zh', 'ja']) expect(prose(tables[lang]![key]!), key).not.toMatch(LATIN_SENTENCE);
      }
    }
  });

  it.each([
    [
      'update-signature-malformed',
      ['expected four lines'],
      'ja',
      'アップデートの署名が壊れているか不完全です。何もインストールされていません。',
    ],
    [
      'no-terminal',
      [],
      'zh',
      '找不到可运行该命令的终端程序。请安装一个（例如 GNOME Terminal 或 Konsole），或在 TERMINAL 环境变量中指定你的终端。',
    ],
    ['update-unreachable', ['dns', 'Could not resolve host: x'], 'zh', '无法连接更新服务器：无法解析其名称。请检查网络连接。'],
    // A reason the page has no words for (another system's) gets the general text.
    ['update-unreachable', ['', 'Some library text'], 'en', 'Could not reach the update server. Check the network connection.'],
    ['update-not-newer', ['1.2.0', '1.3.0'], 'en', 'The update (version 1.2.0) is not newer than this Velmora (1.3.0).'],
    ['update-too-large', ['64 MiB', 'update'], 'ja', 'アップデートが上限の 64 MiB を超えているため、ダウンロードしませんでした。'],
    [
      'update-install-failed',
      ['cannot replace /opt/v', 'Permission denied (os error 13)'],
      'zh',
      '无法安装更新：Permission denied (os error 13)',
    ],
    ['busy', ['Work', '4242', '/usr/bin/claude'], 'ja', 'Work はまだ実行中です（プロセス 4242、/usr/bin/claude）。先に停止してください。'],
    ['not-a-folder', ['/home/u/notes.txt'], 'zh', '/home/u/notes.txt 不是文件夹。'],
    [
      'start-folder-gone',
      ['Work', '/home/u/gone'],
      'en',
      "The start folder of Work (/home/u/gone) no longer exists. Choose another in the profile's settings.",
    ],
    [
      'invalid-arguments',
      ['stop_profile', 'id', 'command stop_profile missing required key id'],
      'ja',
      'Velmora のウィンドウが stop_profile に使えない「id」の値を送りました。ウィンドウを再読み込みしてください。繰り返す場合は報告してください。',
    ],
    // A fixed reason of the data-folder guard is worded too; another stays as it came.
    ['data-folder-refused', ['/home/u', 'Work', 'it is the home folder'], 'zh', '无法使用 Work 的数据文件夹 /home/u：它是主文件夹。'],
    ['data-folder-refused', ['/', 'Work', 'it is the root folder'], 'ja', 'Work のデータフォルダ / は使用できません: ルートフォルダです。'],
    ['data-folder-refused', ['/x', 'Work', 'a new reason'], 'en', 'The data folder /x of Work cannot be used: a new reason.'],
    [
      'shared-item-not-linked',
      ['skills', '/b/skills', 'File exists (os error 17)'],
      'zh',
      'skills 已移至 /b/skills，但无法创建链接：File exists (os error 17)',
    ],
    // Unknown codes keep the back-end's text.
    ['something-else', [], 'ja', 'the English text'],
  ] as const)('%s %j in %s reads %s', (code, params, lang, want) => {
    expect(errorMessage(new BridgeError('the English text', code, params), lang, 'linux')).toBe(want);
  });
});
