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
