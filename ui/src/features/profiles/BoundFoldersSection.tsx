import { useCallback, useState } from 'react';
import { GhostButton } from '../../components/ui/Button';
import type { BoundFolder, Profile } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';
import { useLoadedList } from '../../lib/useLoadedList';

const isFolder = (f: unknown): f is BoundFolder => Boolean(f) && typeof (f as BoundFolder).folder === 'string';

/**
 * The edit dialog's "Folders" for a CLI profile: the folders where `velmoractl run` picks
 * it. A folder that is gone is shown as such (never followed); one is added through the
 * shell's folder chooser.
 */
export function BoundFoldersSection({ profile }: { profile: Pick<Profile, 'id' | 'name'> }) {
  const page = usePage();
  const T = useT();
  const [busy, setBusy] = useState<string | null>(null);
  const fetch = useCallback(() => page.bridge.invoke('folder_bindings', { id: profile.id }), [page, profile.id]);
  const { items: folders, reload: load, adopt, alive } = useLoadedList(fetch, isFolder, page.flashError);

  const add = async () => {
    setBusy('add');
    try {
      const folder = await page.bridge.shell('choose_folder', {
        title: T('chooseFolderTitle').replace('{name}', profile.name),
      });
      if (typeof folder === 'string' && folder) adopt(await page.bridge.invoke('bind_folder', { id: profile.id, folder }));
    } catch (e) {
      page.flashError(e);
    } finally {
      if (alive.current) setBusy(null);
    }
  };

  const remove = async (folder: string) => {
    setBusy(folder);
    try {
      adopt(await page.bridge.invoke('unbind_folder', { id: profile.id, folder }));
    } catch (e) {
      page.flashError(e);
      await load();
    } finally {
      if (alive.current) setBusy(null);
    }
  };

  return (
    <section className="storage bound-folders" aria-label={T('boundFoldersTitle')}>
      <h3 className="section-title">{T('boundFoldersTitle')}</h3>
      <p className="hint hint-faint">{T('boundFoldersHelp')}</p>
      {folders === null ? (
        <p className="muted">…</p>
      ) : folders.length === 0 ? (
        <p className="hint hint-faint">{T('boundFoldersEmpty')}</p>
      ) : (
        <ul className="item-list">
          {folders.map((f) => (
            <li key={f.folder} className="item-row" data-exists={f.exists}>
              <code className="item-name" dir="auto" title={f.folder}>
                {f.folder}
              </code>
              {!f.exists ? <span className="item-state item-state-problem">{T('boundFolderGone')}</span> : <span className="item-state" />}
              <GhostButton small busy={busy === f.folder} disabled={busy !== null} onClick={() => void remove(f.folder)}>
                {T('boundFolderRemove')}
              </GhostButton>
            </li>
          ))}
        </ul>
      )}
      <GhostButton small busy={busy === 'add'} disabled={busy !== null} onClick={() => void add()}>
        {T('boundFolderAdd')}
      </GhostButton>
    </section>
  );
}
