import { t } from '../../lib/i18n';
import { formatBytes } from '../../lib/format';
import type { BatchPurgeResult, RegenerateResult } from '../../lib/wire';

/** The toast after purging all caches: its tone and text, or the "nothing" form. */
export function purgeAllToast(r: BatchPurgeResult, lang: string): { tone: 'info' | 'success'; text: string } {
  const purged = Array.isArray(r.purged) ? r.purged : [];
  const skipped = Array.isArray(r.skippedRunning) ? r.skippedRunning : [];
  if (purged.length === 0 && skipped.length === 0) return { tone: 'info', text: t('purgeCacheDoneNone', lang) };
  let text = `${t('purgeCacheDoneBatch', lang).replace('{count}', String(purged.length))} ${formatBytes(r.bytesFreed)}`;
  if (skipped.length > 0) text += ` · ${t('purgeCacheSkippedRunning', lang)} ${skipped.join(', ')}`;
  return { tone: 'success', text };
}

export function regenerateToast(r: RegenerateResult): string {
  const ok = Array.isArray(r.succeeded) ? r.succeeded.length : 0;
  const failed = Array.isArray(r.failed) ? r.failed.length : 0;
  return failed > 0 ? `${ok} ✓ · ${failed} ✗` : `${ok} ✓`;
}
