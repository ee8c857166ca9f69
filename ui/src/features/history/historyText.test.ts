import { describe, expect, it } from 'vitest';
import { t, type TKey } from '../../lib/i18n';
import type { HistoryEntry } from '../../lib/wire';
import { historyText } from './historyText';

const entry = (event: string | undefined, parts: string[] | undefined, message: string): HistoryEntry => ({
  at: '2027-01-03T12:00:00Z',
  kind: 'launched',
  profileName: 'Work',
  message,
  ...(event === undefined ? {} : { event }),
  ...(parts === undefined ? {} : { parts }),
});

describe('historyText', () => {
  it.each([
    ['zh', 'linux', entry('launched-wrapper', [], 'launched via wrapper .app'), '通过菜单项启动'],
    ['ja', 'linux', entry('launched-wrapper', [], 'launched via wrapper .app'), 'メニュー項目から起動しました'],
    ['en', 'linux', entry('launched-wrapper', [], 'launched via wrapper .app'), 'launched via its menu entry'],
    ['en', 'windows', entry('launched-wrapper', [], 'launched via wrapper .app'), 'launched via its shortcut'],
    ['zh', 'windows', entry('launched-wrapper', [], 'launched via wrapper .app'), '通过快捷方式启动'],
    ['ja', 'windows', entry('wrapper-at', ['C:\\W\\Claude - Work.lnk'], 'wrapper at …'), 'ショートカットの場所: C:\\W\\Claude - Work.lnk'],
    ['en', 'linux', entry('wrappers-regenerated', ['3'], 'batch regenerated 3 wrapper(s)'), 'regenerated 3 menu entries'],
    ['ja', 'linux', entry('stopped', ['2'], 'stopped 2 process(es)'), '2 個のプロセスを停止しました'],
    [
      'zh',
      'linux',
      entry('login-restored-aside', ['/b/a-1', '/b/a-2'], 'restored from /b/a-1, …'),
      '已从 /b/a-1 恢复，之前的数据已备份到 /b/a-2',
    ],
    ['zh', 'linux', entry('color-set', ['green'], 'color set to Green'), '颜色设为绿色'],
    ['ja', 'linux', entry('color-set', ['teal'], 'color set to Teal'), '色をtealにしました'],
    // What the page has no words for keeps the back-end's text.
    ['ja', 'linux', entry(undefined, undefined, 'launched via wrapper .app'), 'launched via wrapper .app'],
    ['zh', 'linux', entry('something-new', ['x'], 'something new happened'), 'something new happened'],
    ['zh', 'linux', { ...entry('stopped', undefined, 'stopped 1 process(es)'), parts: 'oops' as never }, 'stopped 1 process(es)'],
  ] as const)('%s on %s: %j reads %s', (lang, platform, e, want) => {
    expect(historyText(e, (k: TKey) => t(k, lang, platform))).toBe(want);
  });
});
