// Failures in the user's language: a failure whose code the page knows gets the page's own
// text (with the values the back-end sent); any other keeps the back-end's text.
import { BridgeError } from './bridge';
import { fill, LOCALES, t, type TKey } from './i18n';
import { errorText } from './format';

/** The page's key of a code: "update-signature-malformed" is `err.updateSignatureMalformed`. */
export function errorKey(code: string): string {
  return `err.${code.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase())}`;
}

/** A code whose whole text depends on its first value, the reason ("update-unreachable" and "dns"). */
export const REASON_KEYS: Readonly<Record<string, Readonly<Record<string, TKey>>>> = {
  'update-unreachable': {
    dns: 'err.updateUnreachable.dns',
    connect: 'err.updateUnreachable.connect',
    tls: 'err.updateUnreachable.tls',
    transfer: 'err.updateUnreachable.transfer',
  },
};

/**
 * A value that is one of a few fixed English reasons ("it is the home folder"), worded by the
 * page in place of the English: the value's index and the page's key for each reason. A reason
 * the page has no words for stays as the back-end gave it.
 */
export const REASON_VALUES: Readonly<Record<string, { index: number; keys: Readonly<Record<string, TKey>> }>> = {
  'data-folder-refused': {
    index: 2,
    keys: {
      'it is the home folder': 'err.dataFolderRefused.homeFolder',
      'it holds the home folder': 'err.dataFolderRefused.holdsHome',
      'it is not an absolute path': 'err.dataFolderRefused.notAbsolute',
      'it is the root folder': 'err.dataFolderRefused.rootFolder',
      'it is a link': 'err.dataFolderRefused.link',
    },
  },
};

function codeOf(error: unknown): { code: string; params: readonly string[] } | null {
  if (error instanceof BridgeError && error.code) return { code: error.code, params: error.params };
  return null;
}

function knownKey(code: string): TKey | undefined {
  const key = errorKey(code);
  return Object.prototype.hasOwnProperty.call(LOCALES.en, key) ? (key as TKey) : undefined;
}

export function errorMessage(error: unknown, lang: string, platform?: string): string {
  const coded = codeOf(error);
  const byReason = coded ? REASON_KEYS[coded.code]?.[coded.params[0] ?? ''] : undefined;
  if (byReason) return t(byReason, lang, platform);
  const key = coded ? knownKey(coded.code) : undefined;
  if (!coded || !key) return errorText(error);
  const values = [...coded.params];
  const reasons = REASON_VALUES[coded.code];
  const reasonKey = reasons ? reasons.keys[values[reasons.index] ?? ''] : undefined;
  if (reasons && reasonKey) values[reasons.index] = t(reasonKey, lang, platform);
  return fill(t(key, lang, platform), values);
}
