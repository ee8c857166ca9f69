import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from './model';

export type ToastTone = 'info' | 'success' | 'error';

export interface ToastState {
  /** Changes with every toast so that a replacement starts its own life and animation. */
  id: number;
  tone: ToastTone;
  /** The text as composed, or the failure's own text. */
  text: string;
  /** The failure itself, for an error toast: drawn in the page's language when its code is known. */
  error?: unknown;
  /** The tooltip, when it says more than the text (a backup's whole path). */
  full?: string;
}

export const TOAST_TTL_DEFAULT = 3600;
export const TOAST_TTL_ERROR = 8000;

export function useToast() {
  const [toast, setToast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const seq = useRef(0);

  const show = useCallback((tone: ToastTone, text: string, error?: unknown, full?: string) => {
    clearTimeout(timer.current);
    seq.current += 1;
    const next: ToastState = error === undefined ? { id: seq.current, tone, text } : { id: seq.current, tone, text, error };
    if (full !== undefined) next.full = full;
    setToast(next);
    timer.current = setTimeout(() => setToast(null), tone === 'error' ? TOAST_TTL_ERROR : TOAST_TTL_DEFAULT);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);

  const flashInfo = useCallback((text: string) => show('info', text), [show]);
  const flashSuccess = useCallback((text: string, full?: string) => show('success', text, undefined, full), [show]);
  const flashError = useCallback((e: unknown) => show('error', errorText(e), typeof e === 'string' ? undefined : e), [show]);
  const dismissToast = useCallback(() => {
    clearTimeout(timer.current);
    setToast(null);
  }, []);
  return { toast, flashInfo, flashSuccess, flashError, dismissToast };
}
