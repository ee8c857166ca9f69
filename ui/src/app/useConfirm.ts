// The open question of the page's confirmation dialog and the promise that waits for its
// answer. A new question while one is open answers the older one "no".
import { useCallback, useRef, useState } from 'react';
import type { ConfirmRequest } from '../lib/page';

export function useConfirm() {
  const [request, setRequest] = useState<ConfirmRequest | null>(null);
  const resolver = useRef<((yes: boolean) => void) | null>(null);

  const ask = useCallback((next: ConfirmRequest) => {
    resolver.current?.(false);
    setRequest(next);
    return new Promise<boolean>((resolve) => {
      resolver.current = resolve;
    });
  }, []);
  const answer = useCallback((yes: boolean) => {
    const resolve = resolver.current;
    resolver.current = null;
    setRequest(null);
    resolve?.(yes);
  }, []);

  return { request, ask, answer };
}
