// Which dialogs are open: the create dialog, the profile being edited and one panel.
import { useCallback, useState } from 'react';
import type { Profile } from '../lib/model';

export type Panel = 'settings' | 'diagnostics' | 'history' | null;

export function useDialogs() {
  const [createOpen, setCreateOpen] = useState(false);
  const [editing, setEditing] = useState<Profile | null>(null);
  const [panel, setPanel] = useState<Panel>(null);

  const openCreate = useCallback(() => setCreateOpen(true), []);
  const closeCreate = useCallback(() => setCreateOpen(false), []);
  const closeEdit = useCallback(() => setEditing(null), []);
  const openSettings = useCallback(() => setPanel('settings'), []);
  const openDiagnostics = useCallback(() => setPanel('diagnostics'), []);
  const openHistory = useCallback(() => setPanel('history'), []);
  const closePanel = useCallback(() => setPanel(null), []);

  return { createOpen, openCreate, closeCreate, editing, openEdit: setEditing, closeEdit, panel, openSettings, openDiagnostics, openHistory, closePanel };
}
