import { useEffect, useRef, useState } from 'react';
import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { CheckRow, KV, Section, Segmented } from '../../components/ui/Controls';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { TrashIcon } from '../../components/ui/icons';
import { LANG_LABELS, SUPPORTED_LANGS } from '../../lib/i18n';
import type { KeyNames } from '../../lib/keys';
import { shown } from '../../lib/format';
import type { AppDescriptor, AppMetadata, LangCode, Preferences, ThemeName } from '../../lib/wire';
import { usePage, useLang, useT } from '../../lib/page';
import { GlobalShortcutsSection } from './GlobalShortcutsSection';
import { ProfileCommandsSection } from './ProfileCommandsSection';
import { SharedItemsSection } from './SharedItemsSection';
import { LoginBackupsTotal } from './LoginBackupsTotal';
import { purgeAllToast, regenerateToast } from './purgeText';

const THEMES: readonly ThemeName[] = ['system', 'light', 'dark'];

interface SettingsModalProps {
  preferences: Preferences;
  /** The kinds the shell reports, for the shared setup's items. */
  apps?: AppDescriptor[];
  supportsWrappers: boolean;
  regenerateBusy: boolean;
  updateStatus: string | null;
  /** A check is under way: the button waits for it. */
  updateChecking: boolean;
  keys: KeyNames;
  onCheckUpdates: () => void;
  onClose: () => void;
}

export function SettingsModal(props: SettingsModalProps) {
  const { preferences, supportsWrappers, regenerateBusy, updateStatus, updateChecking, keys, onCheckUpdates, onClose } = props;
  const page = usePage();
  const T = useT();
  const lang = useLang();
  const [meta, setMeta] = useState<AppMetadata | null>(null);
  const [purging, setPurging] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    page.bridge.invoke('app_metadata').then(
      (m) => {
        if (alive.current && m && typeof m === 'object') setMeta(m);
      },
      (e: unknown) => page.flashError(e),
    );
    return () => {
      alive.current = false;
    };
  }, [page]);

  const reveal = (path: string) => {
    page.bridge.invoke('reveal_path', { path }).catch((e: unknown) => page.flashError(e));
  };

  const regenerate = () =>
    void page.withBusy('regenerate-all', async () => {
      const r = await page.bridge.invoke('regenerate_all_wrappers', { kind: null });
      page.flashSuccess(regenerateToast(r));
      await page.refreshProfiles();
    });

  const purgeAll = async () => {
    setPurging(true);
    try {
      const r = await page.bridge.invoke('purge_all_caches');
      const toast = purgeAllToast(r, lang);
      if (toast.tone === 'info') page.flashInfo(toast.text);
      else page.flashSuccess(toast.text);
    } catch (e) {
      page.flashError(e);
    } finally {
      if (alive.current) setPurging(false);
    }
  };

  const revealButton = (path: string) => (
    <GhostButton small onClick={() => reveal(path)}>
      {T('revealFolder')}
    </GhostButton>
  );

  return (
    <ModalScrim label={T('settings')} onClose={onClose} size="wide">
      <DialogHeader title={T('settings')} closeLabel={T('cancel')} onClose={onClose} />
      <div className="dialog-body">
        <Section title={T('languageTitle')} hint={T('languageDescription')}>
          <Segmented<LangCode>
            label={T('languageTitle')}
            value={preferences.language}
            options={SUPPORTED_LANGS.map((l) => ({ value: l, label: LANG_LABELS[l] }))}
            onChange={(l) => void page.setPreference('language', l)}
          />
        </Section>
        <Section title={T('themeTitle')} hint={T('themeDescription')}>
          <Segmented<ThemeName>
            label={T('themeTitle')}
            value={preferences.theme}
            options={THEMES.map((th) => ({ value: th, label: T(`theme.${th}`) }))}
            onChange={(th) => void page.setPreference('theme', th)}
          />
        </Section>
        <GlobalShortcutsSection preferences={preferences} keys={keys} />
        {supportsWrappers ? (
          <Section title={T('launchersTitle')} hint={T('launchersDescription')}>
            <GhostButton disabled={regenerateBusy} onClick={regenerate}>
              {regenerateBusy ? T('toast.wrapperGenerated') : T('generateAllWrappers')}
            </GhostButton>
          </Section>
        ) : null}
        <ProfileCommandsSection preferences={preferences} />
        <SharedItemsSection preferences={preferences} apps={props.apps ?? []} />
        <Section title={T('storageTitle')} hint={T('purgeCacheDescription')}>
          <GhostButton icon={<TrashIcon size={14} />} busy={purging} disabled={purging} onClick={() => void purgeAll()}>
            {purging ? T('purgeCacheBusy') : T('purgeAllCaches')}
          </GhostButton>
          <CheckRow
            checked={preferences.autoPurgeCacheOnStop}
            onChange={(v) => void page.setPreference('autoPurgeCacheOnStop', v)}
            title={T('autoPurgeOnStopTitle')}
            detail={T('autoPurgeOnStopHelp')}
          />
        </Section>
        <LoginBackupsTotal backupsRoot={meta ? shown(meta.backupsRoot) || null : null} />
        <Section title={T('startAtLoginSection')}>
          <CheckRow
            checked={preferences.startAtLogin}
            onChange={(v) => void page.setPreference('startAtLogin', v)}
            title={T('startAtLoginTitle')}
            detail={T('startAtLoginHelp')}
          />
        </Section>
        <Section title={T('updateCheck')}>
          {/* Also while the silent check after start runs: the button says why it waits. */}
          <GhostButton busy={updateChecking} disabled={updateChecking} onClick={onCheckUpdates}>
            {updateChecking ? T('updateChecking') : T('updateCheck')}
          </GhostButton>
          {updateStatus ? (
            <p className="hint hint-faint" data-testid="update-status">
              {updateStatus}
            </p>
          ) : null}
        </Section>
        {meta ? (
          <Section title={`${T('skillsTitle')} · v${shown(meta.version)} · ${shown(meta.platform)}`}>
            <div className="kv-list">
              <KV label={T('profiles')} value={shown(meta.profilesConfig)} action={revealButton(shown(meta.profilesConfig))} />
              <KV label={T('profilesRoot')} value={shown(meta.profilesRoot)} action={revealButton(shown(meta.profilesRoot))} />
              {supportsWrappers ? (
                <KV label={T('wrappersRoot')} value={shown(meta.wrappersRoot)} action={revealButton(shown(meta.wrappersRoot))} />
              ) : null}
              <KV label={T('data')} value={shown(meta.backupsRoot)} action={revealButton(shown(meta.backupsRoot))} />
              <KV label={T('status')} value={`${shown(meta.profileCount)} · ${shown(meta.runningCount)} ${T('running')}`} />
            </div>
          </Section>
        ) : null}
      </div>
      <DialogFooter>
        <PrimaryButton onClick={onClose}>{T('done')}</PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
