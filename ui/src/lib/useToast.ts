import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from './format';

export type ToastTone = 'info' | 'success' | 'error';

/** A button in the toast that offers the way out of the failure it reports. */
export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastState {
  /** Changes with every toast so that a replacement starts its own life and animation. */
  id: number;
  tone: ToastTone;
  /** The text as composed, or the failure's own text. */
  text: string;
  /** The failure itself, for an error toast: drawn in the page's language when its code is known. */
  error?: unknown;
  action?: ToastAction;
  /** The tooltip, when it says more than the text (a backup's whole path). */
  full?: string;
}

export const TOAST_TTL_DEFAULT = 3600;
export const TOAST_TTL_ERROR = 8000;

export function useToast() {
  const [toast, setToast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const seq = useRef(0);

  const show = useCallback((tone: ToastTone, text: string, error?: unknown, extra?: { action?: ToastAction; full?: string }) => {
    clearTimeout(timer.current);
    seq.current += 1;
    const next: ToastState = error === undefined ? { id: seq.current, tone, text } : { id: seq.current, tone, text, error };
    if (extra?.action) next.action = extra.action;
    if (extra?.full !== undefined) next.full = extra.full;
    setToast(next);
    timer.current = setTimeout(() => setToast(null), tone === 'error' ? TOAST_TTL_ERROR : TOAST_TTL_DEFAULT);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);

  const flashInfo = useCallback((text: string) => show('info', text), [show]);
  const flashSuccess = useCallback((text: string, full?: string) => show('success', text, undefined, { full }), [show]);
  const flashError = useCallback(
    (e: unknown, action?: ToastAction) => show('error', errorText(e), typeof e === 'string' ? undefined : e, { action }),
    [show],
  );
  const dismissToast = useCallback(() => {
    clearTimeout(timer.current);
    setToast(null);
  }, []);
  return { toast, flashInfo, flashSuccess, flashError, dismissToast };
}
