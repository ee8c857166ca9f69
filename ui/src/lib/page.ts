// The page-wide helpers that every feature uses, provided once by the root view.
import { createContext, useCallback, useContext } from 'react';
import type { Bridge } from './bridge';
import { errorMessage } from './errors';
import { t, type TKey } from './i18n';
import { FALLBACK_STATE } from './platform';
import type { Preferences } from './wire';
import type { ToastAction } from './useToast';

/** A question for the page's confirmation dialog. */
export interface ConfirmRequest {
  title: string;
  message: string;
  /** A path or name the question is about, shown on its own line. */
  detail?: string;
  confirmLabel: string;
  danger?: boolean;
}

export interface PageApi {
  bridge: Bridge;
  flashInfo(text: string): void;
  /** `full`, when given, is the tooltip (the text with whole paths). */
  flashSuccess(text: string, full?: string): void;
  /** An error toast; `action` adds a button that offers the way out (Stop for a busy profile). */
  flashError(error: unknown, action?: ToastAction): void;
  /** Marks `key` busy while `action` runs; a failure becomes an error toast and gives undefined. */
  withBusy<T>(key: string, action: () => Promise<T>): Promise<T | undefined>;
  refreshAll(): Promise<void>;
  refreshProfiles(): Promise<void>;
  refreshInstalled(): Promise<void>;
  setPreference<K extends keyof Preferences>(key: K, value: Preferences[K]): Promise<void>;
  /** The page's yes/no dialog; true once the user chose the action, false on Cancel or Escape. */
  confirm(request: ConfirmRequest): Promise<boolean>;
}

export const PageContext = createContext<PageApi | null>(null);
export const LangContext = createContext<string>('zh');
/** The shell's platform ("linux", "windows"), for the texts that differ by platform. */
export const PlatformContext = createContext<string>(FALLBACK_STATE.platform);

export function usePage(): PageApi {
  const page = useContext(PageContext);
  if (!page) throw new Error('PageContext is missing');
  return page;
}

export function useLang(): string {
  return useContext(LangContext);
}

export function usePlatform(): string {
  return useContext(PlatformContext);
}

export function useT(): (key: TKey | undefined) => string {
  const lang = useContext(LangContext);
  const platform = useContext(PlatformContext);
  return useCallback((key: TKey | undefined) => t(key, lang, platform), [lang, platform]);
}

/** The text of a failure in the page's language when its code is known, else as sent. */
export function useErrorText(): (error: unknown) => string {
  const lang = useContext(LangContext);
  const platform = useContext(PlatformContext);
  return useCallback((error: unknown) => errorMessage(error, lang, platform), [lang, platform]);
}
