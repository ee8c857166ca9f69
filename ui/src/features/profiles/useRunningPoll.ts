import { useEffect, type Dispatch, type SetStateAction } from 'react';
import type { Bridge } from '../../lib/bridge';
import type { Profile } from '../../lib/wire';
import { normalizeProfiles } from '../../lib/normalize';
import { mergePolledProfiles } from '../../lib/profiles';

export const RUNNING_POLL_MS = 4000;

// Bridges whose shell said it watches the list: the shell says so once per show, and the
// hook's effect may run again meanwhile (a new setter), which must not bring the timer back.
const watchedBridges = new WeakSet<Bridge>();

/**
 * Refreshes the running state every 4 s while the page is visible. A tick never overlaps
 * the previous one, and its failures are ignored. Becoming visible runs one tick at once.
 * A shell that watches the list itself says so (`profiles-watched`): from then on the page
 * asks only when told that the list changed (`profiles-changed`), so an unchanged list
 * costs no round trip, and a change still shows within the shell's 4 s.
 */
export function useRunningPoll(bridge: Bridge, setProfiles: Dispatch<SetStateAction<Profile[]>>) {
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | null = null;
    let inFlight = false;
    let disposed = false;
    let watched = watchedBridges.has(bridge);

    const tick = async () => {
      if (inFlight) return;
      inFlight = true;
      try {
        const answer = await bridge.invoke('list_profiles');
        // The same guard as every other load: one malformed entry must not break the list.
        if (!disposed && Array.isArray(answer)) {
          const fresh = normalizeProfiles(answer);
          setProfiles((shown) => mergePolledProfiles(shown, fresh));
        }
      } catch {
        // A failed tick is silent; the next one tries again.
      } finally {
        inFlight = false;
      }
    };
    const stop = () => {
      if (timer !== null) clearInterval(timer);
      timer = null;
    };
    const start = () => {
      stop();
      if (!watched) timer = setInterval(() => void tick(), RUNNING_POLL_MS);
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') {
        stop();
      } else {
        void tick();
        start();
      }
    };

    if (document.visibilityState !== 'hidden') start();
    document.addEventListener('visibilitychange', onVisibility);
    const unwatched = bridge.listen('profiles-watched', () => {
      watched = true;
      watchedBridges.add(bridge);
      stop();
    });
    const unchanged = bridge.listen('profiles-changed', () => void tick());
    return () => {
      disposed = true;
      stop();
      unwatched();
      unchanged();
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [bridge, setProfiles]);
}
