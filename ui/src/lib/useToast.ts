import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from './model';

export type ToastTone = 'info' | 'success' | 'error';

export interface ToastState {
  /** Changes with every toast so that a replacement starts its own life and animation. */
  id: number;
  tone: ToastTone;
  text: string;
}

export const TOAST_TTL_DEFAULT = 3600;
export const TOAST_TTL_ERROR = 8000;

export function useToast() {
  const [toast, setToast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const seq = useRef(0);

  const show = useCallback((tone: ToastTone, text: string) => {
    clearTimeout(timer.current);
    seq.current += 1;
    setToast({ id: seq.current, tone, text });
    timer.current = setTimeout(() => setToast(null), tone === 'error' ? TOAST_TTL_ERROR : TOAST_TTL_DEFAULT);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);

  const flashInfo = useCallback((text: string) => show('info', text), [show]);
  const flashSuccess = useCallback((text: string) => show('success', text), [show]);
  const flashError = useCallback((e: unknown) => show('error', errorText(e)), [show]);
  return { toast, flashInfo, flashSuccess, flashError };
}
