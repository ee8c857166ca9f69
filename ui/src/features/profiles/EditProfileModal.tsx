import { useEffect, useRef, useState, type FormEvent } from 'react';
import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { SwatchRow } from '../../components/ui/SwatchRow';
import { TrashIcon } from '../../components/ui/icons';
import { isCliKind } from '../../lib/kinds';
import type { DataSize, Profile } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';
import { BoundFoldersSection } from './BoundFoldersSection';
import { LoginBackupsSection } from './LoginBackupsSection';
import { flashDataActionError } from './profileActions';
import { SharedSetupSection } from './SharedSetupSection';
import { StartFolderSection } from './StartFolderSection';

interface EditProfileModalProps {
  /** The profile as it was when the dialog opened; later reloads do not change it. */
  profile: Profile;
  supportsWrappers: boolean;
  /** The kind's own data folder, which the shared setup links from. */
  sourceFolder?: string;
  onClose: () => void;
}

/** Dirty when the trimmed name or the colour differs from the profile's. */
export function isEditDirty(profile: Pick<Profile, 'name' | 'color'>, name: string, color: string): boolean {
  return name.trim() !== profile.name || color !== profile.color;
}

export function EditProfileModal({ profile, supportsWrappers, sourceFolder, onClose }: EditProfileModalProps) {
  const page = usePage();
  const T = useT();
  const [name, setName] = useState(profile.name);
  const [color, setColor] = useState<string>(profile.color);
  const [size, setSize] = useState<DataSize | null>(null);
  const [loading, setLoading] = useState(true);
  const [purging, setPurging] = useState(false);
  const alive = useRef(true);
  const running = Boolean(profile.isRunning);
  const trimmed = name.trim();
  const dirty = isEditDirty(profile, name, color);

  const loadSize = async () => {
    try {
      const s = await page.bridge.invoke('profile_data_size', { id: profile.id });
      if (alive.current && s && typeof s === 'object') setSize(s);
    } catch (e) {
      page.flashError(e);
    }
  };

  useEffect(() => {
    alive.current = true;
    void loadSize().finally(() => {
      if (alive.current) setLoading(false);
    });
    return () => {
      alive.current = false;
    };
    // Loaded once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed || !dirty) return;
    const renamed = trimmed !== profile.name;
    let stored = false;
    let renamedTo: Profile | null = null;
    try {
      if (renamed) {
        renamedTo = await page.bridge.invoke('rename_profile', { id: profile.id, name: trimmed });
        stored = true;
      }
      if (color !== profile.color) await page.bridge.invoke('update_profile_color', { id: profile.id, color });
    } catch (err) {
      page.flashError(err);
      // The rename went through before the colour failed: the list shows the new name.
      if (stored) await page.refreshProfiles();
      return;
    }
    page.flashSuccess(T('toast.saved'));
    onClose();
    // The back-end writes the wrapper again under the new name when it can.
    if (renamed && profile.generatedAppPath)
      page.flashInfo(T(renamedTo?.generatedAppPath ? 'renameWrapperRewritten' : 'renameWrapperRegenerated'));
    await page.refreshProfiles();
  };

  const purge = async () => {
    if (running) {
      page.flashError(T('purgeCacheRunningBlock'));
      return;
    }
    setPurging(true);
    try {
      await page.bridge.invoke('purge_profile_cache', { id: profile.id });
      await loadSize();
      page.flashSuccess(`${T('purgeCacheDoneSingle')} · ${profile.name}`);
    } catch (err) {
      flashDataActionError(page, T, profile, err);
    } finally {
      if (alive.current) setPurging(false);
    }
  };

  const tile = (value: unknown) => (typeof value === 'string' ? value : loading ? '…' : '—');
  const purgeDisabled = purging || running || !size || !(typeof size.purgeable === 'number' && size.purgeable > 0);

  return (
    <ModalScrim label={T('editProfile')} onClose={onClose}>
      <form onSubmit={(e) => void save(e)}>
        <DialogHeader title={T('editProfile')} closeLabel={T('cancel')} onClose={onClose} />
        <div className="dialog-body">
          <label className="field">
            <span className="field-caption">{T('profileName')}</span>
            <input className="text-input" value={name} autoFocus dir="auto" onChange={(e) => setName(e.target.value)} />
          </label>
          <div className="field">
            <span className="field-caption">{T('color')}</span>
            <SwatchRow value={color} onChange={setColor} />
          </div>
          <p className="hint hint-code">
            <code dir="auto">{profile.dataDir}</code>
          </p>
          {supportsWrappers ? <p className="hint hint-faint">{T('launchersDescription')}</p> : null}
          <div className="storage">
            <h3 className="section-title">{T('storageTitle')}</h3>
            <div className="tiles">
              <div className="tile">
                <span className="tile-caption">{T('storageTotal')}</span>
                <span className="tile-value" data-testid="size-total">
                  {tile(size?.totalDisplay)}
                </span>
              </div>
              <div className="tile">
                <span className="tile-caption">{T('storagePurgeable')}</span>
                <span className="tile-value tile-value-orange" data-testid="size-purgeable">
                  {tile(size?.purgeableDisplay)}
                </span>
              </div>
            </div>
            <p className="hint hint-faint">{T('purgeCacheDescription')}</p>
            {size && size.purgeable === 0 ? (
              <p className="hint" data-testid="purge-nothing">
                {T('purgeCacheNothing')}
              </p>
            ) : null}
            <GhostButton
              icon={<TrashIcon size={14} />}
              busy={purging}
              disabled={purgeDisabled}
              title={running ? T('purgeCacheRunningBlock') : undefined}
              onClick={() => void purge()}
            >
              {purging ? T('purgeCacheBusy') : T('purgeCache')}
            </GhostButton>
          </div>
          {/* A restore puts other data in place: the figures above follow it. */}
          <LoginBackupsSection profile={profile} onRestored={() => void loadSize()} />
          {isCliKind(profile.appKind) ? (
            <>
              <StartFolderSection profile={profile} />
              <SharedSetupSection profile={profile} sourceFolder={sourceFolder ?? ''} />
              <BoundFoldersSection profile={profile} />
            </>
          ) : null}
        </div>
        <DialogFooter>
          <GhostButton onClick={onClose}>{T('cancel')}</GhostButton>
          <PrimaryButton type="submit" disabled={!dirty || !trimmed}>
            {T('save')}
          </PrimaryButton>
        </DialogFooter>
      </form>
    </ModalScrim>
  );
}
