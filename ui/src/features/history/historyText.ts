// A history entry in the page's language: composed from what happened and the values it
// names; an entry the page has no words for keeps the back-end's English message.
import { en, type TKey } from '../../lib/locales';
import { fill } from '../../lib/i18n';
import { shown } from '../../lib/format';
import type { HistoryEntry } from '../../lib/wire';

export function historyText(e: HistoryEntry, T: (key: TKey) => string): string {
  const event = typeof e.event === 'string' ? e.event : '';
  const key = `history.${event}`;
  if (!event || !Object.prototype.hasOwnProperty.call(en, key)) return shown(e.message);
  const parts = Array.isArray(e.parts) ? e.parts.map((p) => String(p)) : [];
  // A colour is stored by its name in the list ("green"): the page has its own words for it.
  const values =
    event === 'color-set'
      ? parts.map((c) => (Object.prototype.hasOwnProperty.call(en, `colorName.${c}`) ? T(`colorName.${c}` as TKey) : c))
      : parts;
  const text = fill(T(key as TKey), values);
  // Fewer values than the words name (an older or damaged entry): the message as sent.
  return /\{\d+\}/.test(text) ? shown(e.message) : text;
}
