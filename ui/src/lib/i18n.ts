// Text lookup: the current language's table, then Chinese, then the key itself.
import { en, ja, zh, type TKey } from './locales';
import type { LangCode } from './wire';

export type { TKey } from './locales';

type Tables = Readonly<Record<string, Readonly<Partial<Record<string, string>>>>>;

export const LOCALES = { zh, en, ja } as const;
export const SUPPORTED_LANGS: readonly LangCode[] = ['zh', 'en', 'ja'];
export const LANG_LABELS: Readonly<Record<LangCode, string>> = { zh: '中文', en: 'English', ja: '日本語' };

/** The lookup rule over any set of tables (kept separate so it can be checked with small ones). */
export function lookup(tables: Tables, key: string | undefined | null, lang: string): string {
  if (!key) return '';
  const own = Object.prototype.hasOwnProperty.call(tables, lang) ? tables[lang]?.[key] : undefined;
  if (own !== undefined) return own;
  const chinese = tables.zh?.[key];
  return chinese !== undefined ? chinese : key;
}

/**
 * The text of `key`, or of its variant for the platform ("revealApp@linux") when there is
 * one: the page names what the platform really has (a shortcut on Windows, a menu entry on Linux), and keeps
 * the common text where the platform matches it.
 */
export function t(key: TKey | undefined, lang: string, platform?: string): string {
  if (key && platform) {
    const variant = `${key}@${platform}`;
    if (Object.prototype.hasOwnProperty.call(LOCALES.en, variant)) return lookup(LOCALES, variant, lang);
  }
  return lookup(LOCALES, key, lang);
}

/** `{0}`, `{1}`, … replaced by the values given, in order. */
export function fill(text: string, values: readonly string[]): string {
  return text.replace(/\{(\d+)\}/g, (whole, n: string) => values[Number(n)] ?? whole);
}

/** The web view's preferred language, reduced to one of the three tables. */
export function detectInitialLang(tag?: string | null): LangCode {
  const raw = tag === undefined ? (typeof navigator !== 'undefined' ? navigator.language : '') : tag;
  const lower = (raw || 'zh').toLowerCase();
  if (lower.startsWith('zh')) return 'zh';
  if (lower.startsWith('ja')) return 'ja';
  return 'en';
}
