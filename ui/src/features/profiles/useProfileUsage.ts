// Each profile's account and usage figures for the rows. The back-end follows the logs and
// reads only what was appended, so an ask costs little; the page asks once a minute while
// visible, when it becomes visible again, and whenever the set of profiles changes.
import { useEffect, useState } from 'react';
import type { Bridge } from '../../lib/bridge';
import type { ProfileUsage } from '../../lib/usage';

export const USAGE_REFRESH_MS = 60_000;

export function useProfileUsage(bridge: Bridge, profileIds: readonly string[]): ReadonlyMap<string, ProfileUsage> {
  const [byId, setById] = useState<ReadonlyMap<string, ProfileUsage>>(new Map());
  const key = profileIds.join(',');
  useEffect(() => {
    let disposed = false;
    let inFlight = false;
    const load = async () => {
      if (inFlight) return;
      inFlight = true;
      try {
        const rows = await bridge.invoke('profile_usage', { id: null });
        if (!disposed && Array.isArray(rows)) setById(new Map(rows.map((r) => [r.id, r])));
      } catch {
        // Figures are extra: a failed ask leaves the last ones, the next one tries again.
      } finally {
        inFlight = false;
      }
    };
    void load();
    const timer = setInterval(() => {
      if (document.visibilityState !== 'hidden') void load();
    }, USAGE_REFRESH_MS);
    const onVisibility = () => {
      if (document.visibilityState !== 'hidden') void load();
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      disposed = true;
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [bridge, key]);
  return byId;
}
