import type { TKey } from '../../lib/i18n';

/** The label key of each history kind; the labels are shared with other controls. */
export const HISTORY_LABEL_KEYS: Readonly<Record<string, TKey>> = {
  created: 'toast.created',
  renamed: 'edit',
  colorchanged: 'color',
  deleted: 'delete',
  launched: 'launch',
  stopped: 'stop',
  loginreset: 'resetLogin',
  wrappergenerated: 'generateApp',
  officialopened: 'openOfficialApp',
  cachepurged: 'purgeCache',
  error: 'toast.copyError',
  loginrestored: 'loginRestored',
};

export function historyLabelKey(kind: string): TKey | undefined {
  return Object.prototype.hasOwnProperty.call(HISTORY_LABEL_KEYS, kind) ? HISTORY_LABEL_KEYS[kind] : undefined;
}

const RFC3339 = /^(\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2})(\.\d+)?([Zz]|[+-]\d{2}:?\d{2})?$/;

/**
 * An entry's time in the web view's locale: two-digit month, day, hour, minute and second.
 * Fractions beyond milliseconds are cut first, since not every engine reads nine digits;
 * a text that still cannot be read is shown as stored.
 */
export function formatTime(at: unknown, locale?: string): string {
  if (typeof at !== 'string') return typeof at === 'number' ? String(at) : '';
  const m = RFC3339.exec(at.trim());
  if (!m) return at;
  const fraction = m[2] ? m[2].slice(0, 4).padEnd(4, '0') : '';
  const date = new Date(`${m[1]!.replace(/[t ]/, 'T')}${fraction}${m[3] ? m[3].toUpperCase() : 'Z'}`);
  if (Number.isNaN(date.getTime())) return at;
  try {
    return date.toLocaleString(locale, { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit' });
  } catch {
    return at;
  }
}
