import { describe, expect, it } from 'vitest';
import { detectInitialLang, LOCALES, lookup, t } from './i18n';
import { en, ja, zh } from './locales';

describe('translation tables', () => {
  it('have the same keys in the same order', () => {
    const keys = Object.keys(en);
    expect(Object.keys(zh)).toEqual(keys);
    expect(Object.keys(ja)).toEqual(keys);
    for (const table of [en, zh, ja]) {
      for (const k of keys) expect((table as Record<string, string>)[k]?.trim(), k).toBeTruthy();
    }
  });

  it('keep the placeholder, and the names that stay in Latin letters', () => {
    for (const table of [en, zh, ja]) {
      expect(table.purgeCacheDoneBatch).toContain('{count}');
      expect(table.resetLoginMessage).toContain('Profile Backups');
      expect(table.loginBackupRestoreMessage).toContain('Profile Backups');
      expect(table.autoPurgeOnStopHelp).toContain('stop / restart');
      expect(table.purgeCacheDescription).toContain('Cache / GPUCache / blob_storage');
      expect(table['tour.title']).toContain('Velmora');
      expect(table.launchersDescription).toContain('.lnk');
      expect(table['launchersDescription@linux']).toContain('.desktop');
    }
  });

  it.each([
    ['openOfficialApp', 'Enable', '启用', '有効化'],
    ['skillsTitle', 'Storage Location', '数据存储位置', '保存場所'],
    ['theme.system', 'Follow System', '跟随系统', 'システム'],
    ['toast.copyError', 'Action failed', '操作失败', '操作に失敗しました'],
    [
      'purgeCacheDoneBatch',
      'Purged {count} profile(s), freed',
      '已清理 {count} 个配置的缓存，释放',
      '{count} 件のプロファイルのキャッシュを削除しました。空き容量:',
    ],
    ['purgeCacheSkippedRunning', 'Skipped (running):', '跳过运行中的：', 'スキップ（実行中）:'],
    ['importBusy', 'Copying data from the official app…', '正在从官方应用复制数据…', '公式アプリからデータをコピー中…'],
    ['running', 'Running', '运行中', '実行中'],
  ] as const)('%s reads as given in each language', (key, e, z, j) => {
    expect([t(key, 'en'), t(key, 'zh'), t(key, 'ja')]).toEqual([e, z, j]);
  });
});

describe('purge texts', () => {
  // A purge clears caches; read alone, its toast must not say what deleting a profile says.
  it.each([
    ['zh', '缓存'],
    ['ja', 'キャッシュ'],
  ] as const)('in %s name the cache and differ from the delete texts', (lang, cache) => {
    const deleteTexts = [t('toast.deleted', lang), t('deleteProfileTitle', lang)];
    for (const key of ['purgeCacheDoneSingle', 'purgeCacheDoneBatch', 'purgeCacheDoneNone', 'purgeCacheBusy'] as const) {
      const text = t(key, lang);
      expect(text, key).toContain(cache);
      expect(deleteTexts, key).not.toContain(text);
    }
  });
});

describe('t', () => {
  const tables = { zh: { both: '中', onlyZh: '只有中文' }, en: { both: 'en' }, ja: {} };

  it.each([
    ['both', 'en', 'en'],
    ['onlyZh', 'en', '只有中文'],
    ['onlyZh', 'ja', '只有中文'],
    ['nowhere', 'en', 'nowhere'],
    ['both', 'fr', '中'],
    ['both', 'toString', '中'],
  ])('t(%s, %s) gives %s', (key, lang, want) => {
    expect(lookup(tables, key, lang)).toBe(want);
  });

  it('gives nothing for no key at all', () => {
    expect(lookup(tables, undefined, 'en')).toBe('');
    expect(t(undefined, 'en')).toBe('');
  });

  it('shows Chinese for a language it does not know', () => {
    expect(t('launch', 'de')).toBe(LOCALES.zh.launch);
  });
});

describe('detectInitialLang', () => {
  it.each([
    ['ja-JP', 'ja'],
    ['zh-TW', 'zh'],
    ['ZH-cn', 'zh'],
    ['fr-FR', 'en'],
    ['en', 'en'],
    ['', 'zh'],
    [null, 'zh'],
  ])('%s gives %s', (tag, want) => {
    expect(detectInitialLang(tag)).toBe(want);
  });
});
