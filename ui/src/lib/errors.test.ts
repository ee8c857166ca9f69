import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BridgeError } from './bridge';
import { errorMessage } from './errors';

/** Every code the back-end's sources give a failure by name: update("…", "code") and with_code("code"). */
function namedBackendCodes(): string[] {
  const root = resolve(__dirname, '../../../src');
  const found = new Set<string>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.(cpp|h)$/.test(name)) {
        const text = readFileSync(path, 'utf8');
        for (const m of text.matchAll(/(?:AppError::update\((?:[^;]|\n)*?,\s*|with_code\()"([a-z][a-z-]+)"/g)) found.add(m[1]!);
      }
    }
  };
  walk(root);
  return [...found].sort();
}

const LATIN_SENTENCE = /[A-Za-z]{3,}(?: [A-Za-z]{2,}){2,}/;

describe('error texts', () => {
  it('know every code the back-end names, in the three languages, with no English inside Chinese or Japanese', () => {
    const codes = namedBackendCodes();
    expect(codes).toEqual(expect.arrayContaining(['update-signature-malformed', 'no-terminal', 'update-timeout']));
    for (const code of codes) {
      const params = code === 'update-unreachable' ? ['dns'] : ['1', '2'];
      const english = 'the English text';
      for (const lang of ['en', 'zh', 'ja']) {
        const text = errorMessage(new BridgeError(english, code, params), lang, 'linux');
        expect(text, `${code} in ${lang}`).not.toBe(english);
        if (lang !== 'en') expect(text, `${code} in ${lang}`).not.toMatch(LATIN_SENTENCE);
      }
    }
  });

  it.each([
    ['update-signature-malformed', [], 'ja', 'アップデートの署名が壊れているか不完全です。何もインストールされていません。'],
    [
      'no-terminal',
      [],
      'zh',
      '找不到可运行该命令的终端程序。请安装一个（例如 GNOME Terminal 或 Konsole），或在 TERMINAL 环境变量中指定你的终端。',
    ],
    ['update-unreachable', ['dns'], 'zh', '无法连接更新服务器：无法解析其名称。请检查网络连接。'],
    // A reason the page has no words for (another system's) gets the general text.
    ['update-unreachable', [''], 'en', 'Could not reach the update server. Check the network connection.'],
    ['update-not-newer', ['1.2.0', '1.3.0'], 'en', 'The update (version 1.2.0) is not newer than this Velmora (1.3.0).'],
    // Unknown codes keep the back-end's text.
    ['something-else', [], 'ja', 'the English text'],
  ] as const)('%s %j in %s reads %s', (code, params, lang, want) => {
    expect(errorMessage(new BridgeError('the English text', code, params), lang, 'linux')).toBe(want);
  });
});
