// The root view: owns all page state, wires the bridge, events, shortcuts and polls, and
// draws the main screen and the dialogs.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { ErrorBoundary } from '../components/ui/ErrorBoundary';
import { Toast } from '../components/ui/Toast';
import { DiagnosticsModal } from '../features/diagnostics/DiagnosticsModal';
import { HistoryModal } from '../features/history/HistoryModal';
import { CreateProfileModal } from '../features/profiles/CreateProfileModal';
import { EditProfileModal } from '../features/profiles/EditProfileModal';
import { ProfileList } from '../features/profiles/ProfileList';
import { createProfileActions } from '../features/profiles/profileActions';
import { SettingsModal } from '../features/settings/SettingsModal';
import { Toolbar } from '../features/toolbar/Toolbar';
import { OnboardingTour } from '../features/tour/OnboardingTour';
import { UpdaterModal } from '../features/updater/UpdaterModal';
import { useUpdater } from '../features/updater/useUpdater';
import type { Bridge } from '../lib/bridge';
import { detectInitialLang, t, type TKey } from '../lib/i18n';
import { FALLBACK_STATE, type InstalledApp, type Preferences, type Profile, type ShellState } from '../lib/model';
import { LangContext, PageContext, type PageApi } from '../lib/page';
import { shownProfiles } from '../lib/profiles';
import { useToast } from '../lib/useToast';
import { initialPreferences, normalizeInstalled, normalizeProfiles, normalizeShellState, preferenceFields } from './normalize';
import { useRunningPoll } from './useRunningPoll';

export const SILENT_UPDATE_CHECK_MS = 3000;

type Panel = 'settings' | 'diagnostics' | 'history' | null;

interface AppProps {
  bridge: Bridge;
  /** The web view's preferred language tag; navigator.language when absent. */
  languageTag?: string;
}

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(target.type);
  }
  return target.getAttribute('contenteditable') === 'true';
}

export function App({ bridge, languageTag }: AppProps) {
  const [shellState, setShellState] = useState<ShellState>(FALLBACK_STATE);
  const [prefs, setPrefs] = useState<Preferences>(() => initialPreferences(detectInitialLang(languageTag)));
  const [prefsLoaded, setPrefsLoaded] = useState(false);
  const [profiles, setProfiles] = useState<Profile[]>([]);
  const [installed, setInstalled] = useState<InstalledApp[]>([]);
  const [busyIds, setBusyIds] = useState<ReadonlySet<string>>(() => new Set());
  const { toast, flashInfo, flashSuccess, flashError } = useToast();
  const [selectedKind, setSelectedKind] = useState('claude');
  const [createOpen, setCreateOpen] = useState(false);
  const [editing, setEditing] = useState<Profile | null>(null);
  const [panel, setPanel] = useState<Panel>(null);
  const [tourOpen, setTourOpen] = useState(false);
  const [orderOverride, setOrderOverride] = useState<string[] | null>(null);

  const lang = prefs.language;
  // Event listeners and stable callbacks read the current state through these.
  const prefsRef = useRef(prefs);
  const profilesRef = useRef(profiles);
  const busyRef = useRef(new Set<string>());
  const langRef = useRef(lang);
  const selectedKindRef = useRef(selectedKind);
  const shellRef = useRef(shellState);
  profilesRef.current = profiles;
  langRef.current = lang;
  selectedKindRef.current = selectedKind;
  shellRef.current = shellState;

  const page = useMemo<PageApi>(() => {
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
      } catch (e) {
        flashError(e);
      }
    };
    return {
      bridge,
      flashInfo,
      flashSuccess,
      flashError,
      async withBusy<T>(key: string, action: () => Promise<T>): Promise<T | undefined> {
        // An action already running under this key is not started twice (events can ask
        // for it while its buttons are disabled).
        if (busyRef.current.has(key)) return undefined;
        busyRef.current.add(key);
        // Drawn before the action starts, so a blocking prompt shows disabled buttons.
        flushSync(() => setBusyIds(new Set(busyRef.current)));
        try {
          return await action();
        } catch (e) {
          flashError(e);
          return undefined;
        } finally {
          busyRef.current.delete(key);
          setBusyIds(new Set(busyRef.current));
        }
      },
      refreshProfiles,
      refreshInstalled,
      async refreshAll() {
        await Promise.all([refreshProfiles(), refreshInstalled()]);
      },
      async setPreference(key, value) {
        const next: Preferences = { ...prefsRef.current, [key]: value };
        try {
          const stored = await bridge.invoke('update_preferences', { preferences: next });
          const merged = { ...prefsRef.current, ...preferenceFields(stored) };
          prefsRef.current = merged;
          setPrefs(merged);
        } catch (e) {
          flashError(e);
        }
      },
      confirm: (text) => window.confirm(text),
    };
  }, [bridge, flashInfo, flashSuccess, flashError]);

  const actions = useMemo(
    () => createProfileActions(page, () => langRef.current, (id) => profilesRef.current.find((p) => p.id === id)),
    [page],
  );

  const T = useCallback((key: TKey) => t(key, lang), [lang]);
  const updater = useUpdater(page, T);
  const updaterRef = useRef(updater);
  updaterRef.current = updater;

  // Start-up: shell state, preferences, lists, the silent update check.
  useEffect(() => {
    let alive = true;
    bridge.invoke('get_shell_state').then(
      (s) => {
        const state = normalizeShellState(s);
        if (alive && state) setShellState(state);
      },
      () => undefined,
    );
    bridge
      .invoke('get_preferences')
      .then(
        (p) => {
          if (!alive) return;
          const merged = { ...prefsRef.current, ...preferenceFields(p) };
          prefsRef.current = merged;
          setPrefs(merged);
        },
        () => undefined,
      )
      .finally(() => {
        if (alive) setPrefsLoaded(true);
      });
    void page.refreshAll();
    const timer = setTimeout(() => void updaterRef.current.check(false), SILENT_UPDATE_CHECK_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [bridge, page]);

  useRunningPoll(bridge, setProfiles);

  // The palette and the document language follow the preferences.
  useEffect(() => {
    document.documentElement.dataset.theme = prefs.theme;
  }, [prefs.theme]);
  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  // First-run tour: opens once preferences are known, the tour was never completed and
  // there is no profile; only its own completion closes it.
  const noProfiles = profiles.length === 0;
  useEffect(() => {
    if (prefsLoaded && !prefs.firstRunCompleted && noProfiles) setTourOpen(true);
  }, [prefsLoaded, prefs.firstRunCompleted, noProfiles]);

  const completeTour = useCallback(() => {
    setTourOpen(false);
    void page.setPreference('firstRunCompleted', true);
  }, [page]);

  // Keyboard shortcuts: Ctrl or Command with N, "," or R, outside text fields.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || isTextTarget(e.target)) return;
      if (e.key === 'n' || e.key === 'N') {
        e.preventDefault();
        setCreateOpen(true);
      } else if (e.key === ',') {
        e.preventDefault();
        setPanel('settings');
      } else if (e.key === 'r' || e.key === 'R') {
        e.preventDefault();
        void page.refreshAll();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [page]);

  // Events from the back-end.
  useEffect(() => {
    const showWindow = () => {
      bridge.shell('plugin:window|show').catch(() => undefined);
    };
    const launchById = (id: string | null | undefined) => {
      if (!id) return;
      const p = profilesRef.current.find((x) => x.id === id);
      if (p) void actions.launch(p);
    };
    const offs = [
      bridge.listen('global-shortcut', (action) => {
        showWindow();
        if (action === 'launch-last') launchById(prefsRef.current.lastLaunchedProfileId);
      }),
      bridge.listen('tray-action', (a) => {
        showWindow();
        if (!a || typeof a !== 'object') return;
        if (a.kind === 'launch-profile' && typeof a.payload === 'string' && a.payload) launchById(a.payload);
        else if (a.kind === 'check-updates') void updaterRef.current.checkFromTray();
      }),
      bridge.listen('profile-import-busy', (busy) => {
        if (busy === true) flashInfo(t('importBusy', langRef.current));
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
  }, [bridge, actions, flashInfo]);

  const descriptor = shellState.apps.find((a) => a.kind === selectedKind) ?? shellState.apps[0] ?? FALLBACK_STATE.apps[0]!;
  const installedEntry = installed.find((a) => a.kind === selectedKind);
  const supportsWrappers = Boolean(descriptor.platformSupport?.supportsWrappers);
  const shown = useMemo(() => shownProfiles(profiles, selectedKind, orderOverride), [profiles, selectedKind, orderOverride]);

  const selectKind = useCallback((kind: string) => {
    setSelectedKind(kind);
    setOrderOverride(null);
  }, []);

  const reorder = useCallback(
    async (orderedIds: string[]) => {
      const kind = selectedKindRef.current;
      setOrderOverride(orderedIds);
      try {
        await bridge.invoke('reorder_profiles', { kind, orderedIds });
      } catch (e) {
        // The dropped order stays on screen until the kind is switched.
        flashError(e);
        return;
      }
      await page.refreshProfiles();
      setOrderOverride(null);
    },
    [bridge, page, flashError],
  );

  const openCreate = useCallback(() => setCreateOpen(true), []);
  const openSettings = useCallback(() => setPanel('settings'), []);
  const openDiagnostics = useCallback(() => setPanel('diagnostics'), []);
  const openHistory = useCallback(() => setPanel('history'), []);
  const closePanel = useCallback(() => setPanel(null), []);
  const revealWrappers = useCallback(() => {
    const apps = shellRef.current.apps;
    const d = apps.find((a) => a.kind === selectedKindRef.current) ?? apps[0];
    if (!d) return;
    bridge.invoke('reveal_path', { path: d.wrapperRoot }).catch((e: unknown) => flashError(e));
  }, [bridge, flashError]);
  const refreshWithToast = useCallback(() => {
    flashInfo(t('refresh', langRef.current));
    void page.refreshAll();
  }, [page, flashInfo]);
  const onReorder = useCallback((ids: string[]) => void reorder(ids), [reorder]);

  // A part that fails to draw goes away with a message; the rest of the page stays.
  const failed = useCallback(() => flashError(t('toast.copyError', langRef.current)), [flashError]);
  const guard = (close: () => void, node: ReactNode) => (
    <ErrorBoundary
      onError={() => {
        close();
        failed();
      }}
    >
      {node}
    </ErrorBoundary>
  );

  const statusText = updater.status
    ? `${T(updater.status.key)}${updater.status.version !== undefined ? ` · v${updater.status.version}` : ''}`
    : null;

  return (
    <PageContext.Provider value={page}>
      <LangContext.Provider value={lang}>
        <div className="app">
          <Toolbar
            apps={shellState.apps}
            selectedKind={selectedKind}
            supportsWrappers={supportsWrappers}
            lang={lang}
            onSelectKind={selectKind}
            onSettings={openSettings}
            onDiagnostics={openDiagnostics}
            onRevealWrappers={revealWrappers}
            onRefresh={refreshWithToast}
            onHistory={openHistory}
            onCreate={openCreate}
          />
          <main>
            <ErrorBoundary onError={failed}>
              <ProfileList
              descriptor={descriptor}
              installed={installedEntry}
              profiles={shown}
              busyIds={busyIds}
              lang={lang}
              actions={actions}
              onOpenEdit={setEditing}
              onCreate={openCreate}
              onReorder={onReorder}
              />
            </ErrorBoundary>
          </main>
          <Toast toast={toast} />
          {tourOpen ? guard(completeTour, <OnboardingTour onComplete={completeTour} />) : null}
          {createOpen
            ? guard(
                () => setCreateOpen(false),
                <CreateProfileModal kind={selectedKind} displayName={descriptor.displayName} onClose={() => setCreateOpen(false)} />,
              )
            : null}
          {editing
            ? guard(
                () => setEditing(null),
                <EditProfileModal key={editing.id} profile={editing} supportsWrappers={supportsWrappers} onClose={() => setEditing(null)} />,
              )
            : null}
          {panel === 'settings' ? guard(closePanel,
            <SettingsModal
              preferences={prefs}
              supportsWrappers={supportsWrappers}
              regenerateBusy={busyIds.has('regenerate-all')}
              updateStatus={statusText}
              onCheckUpdates={() => void updater.checkFromSettings()}
              onClose={closePanel}
            />) : null}
          {updater.dialogOpen && updater.update
            ? guard(
                updater.dismiss,
                <UpdaterModal
                  update={updater.update}
                  downloading={updater.phase === 'downloading'}
                  onDownload={() => void updater.download()}
                  onDismiss={updater.dismiss}
                />,
              )
            : null}
          {panel === 'diagnostics' ? guard(closePanel, <DiagnosticsModal onClose={closePanel} />) : null}
          {panel === 'history' ? guard(closePanel, <HistoryModal onClose={closePanel} />) : null}
        </div>
      </LangContext.Provider>
    </PageContext.Provider>
  );
}
