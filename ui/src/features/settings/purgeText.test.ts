import { describe, expect, it } from 'vitest';
import { purgeAllToast, regenerateToast } from './purgeText';

describe('purge-all toast', () => {
  it.each([
    [
      { bytesFreed: 1_610_612_736, purged: ['A', 'B'], skippedRunning: ['Work'] },
      'success',
      'Purged 2 profile(s), freed 1.50 GiB · Skipped (running): Work',
    ],
    [{ bytesFreed: 0, purged: [], skippedRunning: ['Work'] }, 'success', 'Purged 0 profile(s), freed 0 B · Skipped (running): Work'],
    [{ bytesFreed: 1024, purged: ['A'], skippedRunning: [] }, 'success', 'Purged 1 profile(s), freed 1.0 KiB'],
    [{ bytesFreed: 0, purged: [], skippedRunning: ['A', 'B'] }, 'success', 'Purged 0 profile(s), freed 0 B · Skipped (running): A, B'],
    [{ bytesFreed: 0, purged: [], skippedRunning: [] }, 'info', 'Nothing to purge'],
  ])('%j', (result, tone, text) => {
    expect(purgeAllToast(result, 'en')).toEqual({ tone, text });
  });

  it('uses the Japanese texts with the count in place', () => {
    expect(purgeAllToast({ bytesFreed: 1023, purged: ['A'], skippedRunning: [] }, 'ja').text).toBe(
      '1 件のプロファイルのキャッシュを削除しました。空き容量: 1023 B',
    );
  });
});

describe('regenerate toast', () => {
  it.each([
    [{ succeeded: ['a', 'b', 'c', 'd'], failed: [] }, '4 ✓'],
    [{ succeeded: ['a', 'b', 'c'], failed: ['d: boom'] }, '3 ✓ · 1 ✗'],
  ])('%j reads %s', (r, want) => {
    expect(regenerateToast(r)).toBe(want);
  });
});
