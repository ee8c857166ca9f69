// Which dialogs are open: the create dialog, the profile being edited and one panel. Each
// opening of the create or edit dialog gets its own number, and closing names the number:
// a request that finishes after its dialog was closed and another opened closes nothing.
import { useCallback, useRef, useState } from 'react';
import type { Profile } from '../lib/wire';

export type Panel = 'settings' | 'diagnostics' | 'history' | null;

export interface Editing {
  profile: Profile;
  session: number;
}

export function useDialogs() {
  const [createSession, setCreateSession] = useState<number | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [panel, setPanel] = useState<Panel>(null);
  const seq = useRef(0);

  const openCreate = useCallback(() => {
    setCreateSession((cur) => {
      if (cur !== null) return cur;
      seq.current += 1;
      return seq.current;
    });
  }, []);
  const closeCreate = useCallback((session: number) => setCreateSession((cur) => (cur === session ? null : cur)), []);
  const openEdit = useCallback((profile: Profile) => {
    seq.current += 1;
    setEditing({ profile, session: seq.current });
  }, []);
  const closeEdit = useCallback((session: number) => setEditing((cur) => (cur?.session === session ? null : cur)), []);
  const openSettings = useCallback(() => setPanel('settings'), []);
  const openDiagnostics = useCallback(() => setPanel('diagnostics'), []);
  const openHistory = useCallback(() => setPanel('history'), []);
  const closePanel = useCallback(() => setPanel(null), []);

  return {
    createSession,
    openCreate,
    closeCreate,
    editing,
    openEdit,
    closeEdit,
    panel,
    openSettings,
    openDiagnostics,
    openHistory,
    closePanel,
  };
}
