import { useState } from 'react';
import { GhostButton } from '../../components/ui/Button';
import type { Profile } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

/**
 * The edit dialog's "Start folder" for a CLI profile: where a launch from the desktop (the
 * list, the tray, its wrapper) starts the tool, which reads that folder as the project.
 * Chosen through the shell's folder chooser; without one, the most recently bound folder.
 */
export function StartFolderSection({ profile }: { profile: Pick<Profile, 'id' | 'name' | 'startFolder'> }) {
  const page = usePage();
  const T = useT();
  const [folder, setFolder] = useState<string | null>(typeof profile.startFolder === 'string' ? profile.startFolder : null);
  const [busy, setBusy] = useState(false);

  const store = async (next: string | null) => {
    setBusy(true);
    try {
      const saved = await page.bridge.invoke('set_start_folder', { id: profile.id, folder: next });
      setFolder(typeof saved?.startFolder === 'string' ? saved.startFolder : null);
      await page.refreshProfiles();
    } catch (e) {
      page.flashError(e);
    } finally {
      setBusy(false);
    }
  };

  const choose = async () => {
    let chosen: string | null = null;
    try {
      chosen = await page.bridge.shell('choose_folder', { title: T('startFolderAskTitle').replace('{name}', profile.name) });
    } catch (e) {
      page.flashError(e);
      return;
    }
    if (typeof chosen === 'string' && chosen) await store(chosen);
  };

  return (
    <section className="storage start-folder" aria-label={T('startFolderTitle')}>
      <h3 className="section-title">{T('startFolderTitle')}</h3>
      <p className="hint hint-faint">{T('startFolderHelp')}</p>
      {folder ? (
        <p className="hint hint-code">
          <code dir="auto" title={folder} data-testid="start-folder">
            {folder}
          </code>
        </p>
      ) : (
        <p className="hint hint-faint" data-testid="start-folder">
          {T('startFolderUnset')}
        </p>
      )}
      <div className="button-row">
        <GhostButton small busy={busy} disabled={busy} onClick={() => void choose()}>
          {T('startFolderChoose')}
        </GhostButton>
        {folder ? (
          <GhostButton small disabled={busy} onClick={() => void store(null)}>
            {T('startFolderClear')}
          </GhostButton>
        ) : null}
      </div>
    </section>
  );
}
