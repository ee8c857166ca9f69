// Busy keys: one per running action (a profile, its wrapper, the official app, the batch
// regeneration), so that the controls that would start it again are disabled meanwhile.
import { useCallback, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import type { PageApi } from './page';

export interface Busy {
  busyIds: ReadonlySet<string>;
  withBusy: PageApi['withBusy'];
}

export function useBusy(flashError: (error: unknown) => void): Busy {
  const [busyIds, setBusyIds] = useState<ReadonlySet<string>>(() => new Set());
  // The truth for the guard below; the state only draws it.
  const busyRef = useRef(new Set<string>());

  const withBusy = useCallback(
    async <T>(key: string, action: () => Promise<T>): Promise<T | undefined> => {
      // An action already running under this key is not started twice (events can ask
      // for it while its buttons are disabled).
      if (busyRef.current.has(key)) return undefined;
      busyRef.current.add(key);
      // Drawn before the action starts, so a blocking prompt shows disabled buttons.
      flushSync(() => setBusyIds(new Set(busyRef.current)));
      try {
        return await action();
      } catch (e) {
        flashError(e);
        return undefined;
      } finally {
        busyRef.current.delete(key);
        setBusyIds(new Set(busyRef.current));
      }
    },
    [flashError],
  );

  return { busyIds, withBusy };
}
