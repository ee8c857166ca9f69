// The back-end's events: the global shortcuts and the tray bring the window forward and
// may launch a profile or check for updates; a profile import in progress is announced.
import { useEffect, useRef } from 'react';
import type { Bridge } from '../lib/bridge';

export interface ShellEventHandlers {
  /** Read when the shortcut arrives, so a launch just made counts. */
  lastLaunchedProfileId(): string | null | undefined;
  /** Launches like the row's button; an id no longer listed does nothing. */
  launchProfile(id: string): void;
  checkForUpdates(): void;
  importBusy(): void;
}

/** Subscribes once per bridge; the handlers of the latest render answer each event. */
export function useShellEvents(bridge: Bridge, handlers: ShellEventHandlers) {
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    const showWindow = () => {
      bridge.shell('show_window').catch(() => undefined);
    };
    const launchById = (id: string | null | undefined) => {
      if (id) latest.current.launchProfile(id);
    };
    const offs = [
      bridge.listen('global-shortcut', (action) => {
        showWindow();
        if (action === 'launch-last') launchById(latest.current.lastLaunchedProfileId());
      }),
      bridge.listen('tray-action', (a) => {
        showWindow();
        if (!a || typeof a !== 'object') return;
        if (a.kind === 'launch-profile' && typeof a.payload === 'string' && a.payload) launchById(a.payload);
        else if (a.kind === 'check-updates') latest.current.checkForUpdates();
      }),
      bridge.listen('profile-import-busy', (busy) => {
        if (busy === true) latest.current.importBusy();
      }),
    ];
    return () => {
      for (const off of offs) {
        try {
          off();
        } catch {
          // Removing a listener may fail; nothing to do about it.
        }
      }
    };
  }, [bridge]);
}
