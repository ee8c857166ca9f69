// Failures in the user's language: a failure whose code the page knows gets the page's own
// text (with the values the back-end sent); any other keeps the back-end's text.
import { BridgeError } from './bridge';
import { fill, t, type TKey } from './i18n';
import { errorText } from './format';

const CODE_KEYS: Readonly<Record<string, TKey>> = {
  'profile-not-found': 'err.profileNotFound',
  'duplicate-name': 'err.duplicateName',
  'empty-name': 'err.emptyName',
  'app-not-installed': 'err.appNotInstalled',
  'command-not-found': 'err.commandNotFound',
  io: 'err.io',
  serialization: 'err.serialization',
  'update-timeout': 'err.updateTimeout',
  'update-unreachable': 'err.updateUnreachable',
  'update-http-status': 'err.updateHttpStatus',
  'update-signature-malformed': 'err.updateSignatureMalformed',
  'update-signature-missing': 'err.updateSignatureMissing',
  'update-signature-key': 'err.updateSignatureKey',
  'update-signature-mismatch': 'err.updateSignatureMismatch',
  'update-signed-elsewhere': 'err.updateSignedElsewhere',
  'update-signed-other-version': 'err.updateSignedOtherVersion',
  'update-not-newer': 'err.updateNotNewer',
  'update-download-failed': 'err.updateDownloadFailed',
  'update-too-large': 'err.updateTooLarge',
  'no-terminal': 'err.noTerminal',
};

/** A code whose text depends on its first value, the reason ("update-unreachable" and "dns"). */
const REASON_KEYS: Readonly<Record<string, Readonly<Record<string, TKey>>>> = {
  'update-unreachable': {
    dns: 'err.updateUnreachable.dns',
    connect: 'err.updateUnreachable.connect',
    tls: 'err.updateUnreachable.tls',
    transfer: 'err.updateUnreachable.transfer',
  },
};

function codeOf(error: unknown): { code: string; params: readonly string[] } | null {
  if (error instanceof BridgeError && error.code) return { code: error.code, params: error.params };
  return null;
}

export function errorMessage(error: unknown, lang: string, platform?: string): string {
  const coded = codeOf(error);
  const byReason = coded ? REASON_KEYS[coded.code]?.[coded.params[0] ?? ''] : undefined;
  if (byReason) return t(byReason, lang, platform);
  const key = coded ? CODE_KEYS[coded.code] : undefined;
  if (!coded || !key) return errorText(error);
  return fill(t(key, lang, platform), coded.params);
}
