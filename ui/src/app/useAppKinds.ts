// The application kinds the shell reports and the one the page shows.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Bridge } from '../lib/bridge';
import { FALLBACK_STATE } from '../lib/platform';
import type { AppDescriptor, ShellState } from '../lib/wire';
import { normalizeShellState } from '../lib/normalize';
import { NO_STARTUP_ANSWERS, type StartupAnswers } from '../lib/startup';

export interface AppKinds {
  apps: AppDescriptor[];
  selectedKind: string;
  setSelectedKind(kind: string): void;
  /** The selected kind's descriptor, or the first known one. */
  descriptor: AppDescriptor;
  /** The shell's platform name, for the key names the page shows. */
  platform: string;
  revealWrappers(): void;
}

export function useAppKinds(bridge: Bridge, flashError: (error: unknown) => void, startup: StartupAnswers = NO_STARTUP_ANSWERS): AppKinds {
  const [seed] = useState(() => normalizeShellState(startup.take('get_shell_state')));
  const [shellState, setShellState] = useState<ShellState>(seed ?? FALLBACK_STATE);
  const [selectedKind, setSelectedKind] = useState('claude');
  const shellRef = useRef(shellState);
  const selectedKindRef = useRef(selectedKind);
  shellRef.current = shellState;
  selectedKindRef.current = selectedKind;

  // Without an answer the four known kinds stay, silently.
  useEffect(() => {
    if (seed) return undefined;
    let alive = true;
    bridge.invoke('get_shell_state').then(
      (s) => {
        const state = normalizeShellState(s);
        if (alive && state) setShellState(state);
      },
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [bridge, seed]);

  // The stylesheet picks the platform's fonts from it, before the first paint.
  useEffect(() => {
    document.documentElement.dataset.platform = shellState.platform;
  }, [shellState.platform]);

  const revealWrappers = useCallback(() => {
    const apps = shellRef.current.apps;
    const d = apps.find((a) => a.kind === selectedKindRef.current) ?? apps[0];
    // Before the shell has answered there is no folder to show.
    if (!d?.wrapperRoot) return;
    bridge.invoke('reveal_path', { path: d.wrapperRoot }).catch((e: unknown) => flashError(e));
  }, [bridge, flashError]);

  const descriptor = shellState.apps.find((a) => a.kind === selectedKind) ?? shellState.apps[0] ?? FALLBACK_STATE.apps[0]!;

  return { apps: shellState.apps, selectedKind, setSelectedKind, descriptor, platform: shellState.platform, revealWrappers };
}
