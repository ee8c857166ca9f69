// The profile list and the installed official applications: loaded at start, reloaded
// after every change, and the running state kept current by the poll.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Bridge } from '../../lib/bridge';
import type { InstalledApp, Profile } from '../../lib/wire';
import { normalizeInstalled, normalizeProfiles } from '../../lib/normalize';
import { NO_STARTUP_ANSWERS, type StartupAnswers } from '../../lib/startup';
import { useRunningPoll } from './useRunningPoll';

export interface ProfileLists {
  profiles: Profile[];
  installed: InstalledApp[];
  /** The installed list has been read at least once: before, nothing is known to be missing. */
  installedLoaded: boolean;
  /** Looks in the latest list, so that events and stale rows see fresh state. */
  findProfile(id: string): Profile | undefined;
  /** A failed reload keeps what is shown and says why in an error toast. */
  refreshProfiles(): Promise<void>;
  refreshInstalled(): Promise<void>;
  refreshAll(): Promise<void>;
}

export function useProfiles(
  bridge: Bridge,
  flashError: (error: unknown) => void,
  startup: StartupAnswers = NO_STARTUP_ANSWERS,
): ProfileLists {
  // The start-up answers, when they came, are the first lists; only the others are loaded.
  const [seed] = useState(() => ({ profiles: startup.take('list_profiles'), installed: startup.take('list_installed_apps') }));
  const [profiles, setProfiles] = useState<Profile[]>(() => (seed.profiles !== undefined ? normalizeProfiles(seed.profiles) : []));
  const [installed, setInstalled] = useState<InstalledApp[]>(() =>
    seed.installed !== undefined ? normalizeInstalled(seed.installed) : [],
  );
  const [installedLoaded, setInstalledLoaded] = useState(seed.installed !== undefined);
  const profilesRef = useRef(profiles);
  profilesRef.current = profiles;

  const refreshers = useMemo(() => {
    const refreshProfiles = async () => {
      try {
        setProfiles(normalizeProfiles(await bridge.invoke('list_profiles')));
      } catch (e) {
        flashError(e);
      }
    };
    const refreshInstalled = async () => {
      try {
        setInstalled(normalizeInstalled(await bridge.invoke('list_installed_apps')));
        setInstalledLoaded(true);
      } catch (e) {
        flashError(e);
      }
    };
    const refreshAll = async () => {
      await Promise.all([refreshProfiles(), refreshInstalled()]);
    };
    return { refreshProfiles, refreshInstalled, refreshAll };
  }, [bridge, flashError]);

  const findProfile = useCallback((id: string) => profilesRef.current.find((p) => p.id === id), []);

  useEffect(() => {
    if (seed.profiles === undefined) void refreshers.refreshProfiles();
    if (seed.installed === undefined) void refreshers.refreshInstalled();
  }, [refreshers, seed]);

  useRunningPoll(bridge, setProfiles);

  return { profiles, installed, installedLoaded, findProfile, ...refreshers };
}
