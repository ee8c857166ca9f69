// The root view: composes the features' state and the page-wide helpers, and draws the
// main screen and the dialogs.
import { useCallback, useMemo, type ReactNode } from 'react';
import { ErrorBoundary } from '../components/ui/ErrorBoundary';
import { Toast } from '../components/ui/Toast';
import { DiagnosticsModal } from '../features/diagnostics/DiagnosticsModal';
import { HistoryModal } from '../features/history/HistoryModal';
import { CreateProfileModal } from '../features/profiles/CreateProfileModal';
import { EditProfileModal } from '../features/profiles/EditProfileModal';
import { ProfileList } from '../features/profiles/ProfileList';
import { useProfileRows } from '../features/profiles/useProfileRows';
import { useProfiles } from '../features/profiles/useProfiles';
import { SettingsModal } from '../features/settings/SettingsModal';
import { usePreferences } from '../features/settings/usePreferences';
import { Toolbar } from '../features/toolbar/Toolbar';
import { OnboardingTour } from '../features/tour/OnboardingTour';
import { useFirstRunTour } from '../features/tour/useFirstRunTour';
import { UpdaterModal } from '../features/updater/UpdaterModal';
import { useUpdater } from '../features/updater/useUpdater';
import type { Bridge } from '../lib/bridge';
import { t, type TKey } from '../lib/i18n';
import { keyNames } from '../lib/keys';
import { errorMessage } from '../lib/errors';
import { LangContext, PageContext, PlatformContext, type PageApi } from '../lib/page';
import type { StartupAnswers } from '../lib/startup';
import { useBusy } from '../lib/useBusy';
import { useToast } from '../lib/useToast';
import { useAppKinds } from './useAppKinds';
import { useDialogs } from './useDialogs';
import { useKeyboardShortcuts } from './useKeyboardShortcuts';
import { useShellEvents } from './useShellEvents';
import { useConfirm } from './useConfirm';
import { ConfirmDialog } from '../components/ui/ConfirmDialog';

interface AppProps {
  bridge: Bridge;
  /** The web view's preferred language tag; navigator.language when absent. */
  languageTag?: string;
  /** The answers asked for before the first render, which then shows them. */
  startup?: StartupAnswers;
}

export function App({ bridge, languageTag, startup }: AppProps) {
  const { toast, flashInfo, flashSuccess, flashError, dismissToast } = useToast();
  // Called in this order so that start-up asks for the shell state, the preferences and
  // then the lists.
  const { apps, selectedKind, setSelectedKind, descriptor, platform, revealWrappers } = useAppKinds(bridge, flashError, startup);
  const keys = useMemo(() => keyNames(platform), [platform]);
  const preferences = usePreferences(bridge, flashError, languageTag, startup);
  const { prefs, setPreference } = preferences;
  const { profiles, installed, installedLoaded, findProfile, refreshProfiles, refreshInstalled, refreshAll } = useProfiles(
    bridge,
    flashError,
    startup,
  );
  const { busyIds, withBusy } = useBusy(flashError);
  const confirmation = useConfirm();
  const askConfirm = confirmation.ask;

  const page = useMemo<PageApi>(
    () => ({
      bridge,
      flashInfo,
      flashSuccess,
      flashError,
      withBusy,
      refreshProfiles,
      refreshInstalled,
      refreshAll,
      setPreference,
      confirm: askConfirm,
    }),
    [bridge, flashInfo, flashSuccess, flashError, withBusy, refreshProfiles, refreshInstalled, refreshAll, setPreference, askConfirm],
  );

  const lang = prefs.language;
  const T = useCallback((key: TKey) => t(key, lang, platform), [lang, platform]);
  const describeError = useCallback((e: unknown) => errorMessage(e, lang, platform), [lang, platform]);
  const updater = useUpdater(page, T, describeError);
  const { shown, actions, reorder, resetOrder } = useProfileRows({ page, profiles, findProfile, selectedKind, text: T, lang });
  const tour = useFirstRunTour({
    preferencesLoaded: preferences.loaded,
    completed: prefs.firstRunCompleted,
    noProfiles: profiles.length === 0,
    setPreference,
  });
  const dialogs = useDialogs();
  const { createSession, editing, openCreate, closeCreate, openEdit, closeEdit, openSettings, openDiagnostics, openHistory, closePanel } =
    dialogs;
  // Bound to the opening they were drawn for: a late completion of an earlier dialog's
  // request holds the earlier number and leaves a newer dialog open.
  const closeThisCreate = useMemo(
    () => (createSession === null ? () => undefined : () => closeCreate(createSession)),
    [createSession, closeCreate],
  );
  const closeThisEdit = useMemo(() => (editing ? () => closeEdit(editing.session) : () => undefined), [editing, closeEdit]);

  useKeyboardShortcuts({ newProfile: openCreate, settings: openSettings, refresh: () => void refreshAll() });

  useShellEvents(bridge, {
    lastLaunchedProfileId: () => preferences.current().lastLaunchedProfileId,
    launchProfile(id) {
      const p = findProfile(id);
      if (p) void actions.launch(p);
    },
    checkForUpdates: () => void updater.checkFromTray(),
    importBusy: () => flashInfo(T('importBusy')),
  });

  const installedEntry = installed.find((a) => a.kind === selectedKind);
  const supportsWrappers = Boolean(descriptor.platformSupport?.supportsWrappers);

  // A dropped order belongs to the kind it was made in.
  const selectKind = useCallback(
    (kind: string) => {
      setSelectedKind(kind);
      resetOrder();
    },
    [setSelectedKind, resetOrder],
  );
  const refreshWithToast = useCallback(() => {
    flashInfo(T('refresh'));
    void refreshAll();
  }, [refreshAll, flashInfo, T]);
  const onReorder = useCallback((ids: string[]) => void reorder(ids), [reorder]);

  // A part that fails to draw goes away with a message; the rest of the page stays.
  const failed = useCallback(() => flashError(T('toast.copyError')), [flashError, T]);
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
    ? `${T(updater.status.key)}${updater.status.version !== undefined ? ` · v${updater.status.version}` : ''}${
        updater.status.error !== undefined ? `${T('colon')}${describeError(updater.status.error)}` : ''
      }`
    : null;

  return (
    <PageContext.Provider value={page}>
      <LangContext.Provider value={lang}>
        <PlatformContext.Provider value={platform}>
          <div className="app">
            <Toolbar
              apps={apps}
              selectedKind={selectedKind}
              supportsWrappers={supportsWrappers}
              keys={keys}
              onSelectKind={selectKind}
              onSettings={openSettings}
              onDiagnostics={openDiagnostics}
              onRevealWrappers={revealWrappers}
              onRefresh={refreshWithToast}
              onHistory={openHistory}
              onCreate={openCreate}
            />
            <main>
              <ErrorBoundary onError={failed} resetKey={profiles}>
                <ProfileList
                  descriptor={descriptor}
                  installed={installedEntry}
                  appMissing={installedLoaded && !installedEntry}
                  profiles={shown}
                  busyIds={busyIds}
                  actions={actions}
                  onOpenEdit={openEdit}
                  onCreate={openCreate}
                  onReorder={onReorder}
                />
              </ErrorBoundary>
            </main>
            {tour.open ? guard(tour.complete, <OnboardingTour onComplete={tour.complete} />) : null}
            {createSession !== null
              ? guard(
                  closeThisCreate,
                  <CreateProfileModal
                    key={createSession}
                    kind={selectedKind}
                    displayName={descriptor.displayName}
                    onClose={closeThisCreate}
                  />,
                )
              : null}
            {editing
              ? guard(
                  closeThisEdit,
                  <EditProfileModal
                    key={editing.session}
                    profile={editing.profile}
                    supportsWrappers={supportsWrappers}
                    sourceFolder={apps.find((a) => a.kind === editing.profile.appKind)?.defaultDataDir}
                    onClose={closeThisEdit}
                  />,
                )
              : null}
            {dialogs.panel === 'settings'
              ? guard(
                  closePanel,
                  <SettingsModal
                    preferences={prefs}
                    apps={apps}
                    supportsWrappers={supportsWrappers}
                    regenerateBusy={busyIds.has('regenerate-all')}
                    updateStatus={statusText}
                    updateChecking={updater.phase === 'checking'}
                    keys={keys}
                    onCheckUpdates={() => void updater.checkFromSettings()}
                    onClose={closePanel}
                  />,
                )
              : null}
            {updater.dialogOpen && updater.update
              ? guard(
                  updater.dismiss,
                  <UpdaterModal
                    update={updater.update}
                    downloading={updater.phase === 'downloading' || updater.phase === 'ready'}
                    onDownload={() => void updater.download()}
                    onDismiss={updater.dismiss}
                  />,
                )
              : null}
            {dialogs.panel === 'diagnostics' ? guard(closePanel, <DiagnosticsModal onClose={closePanel} />) : null}
            {dialogs.panel === 'history' ? guard(closePanel, <HistoryModal onClose={closePanel} />) : null}
            {confirmation.request ? (
              <ConfirmDialog request={confirmation.request} cancelLabel={T('cancel')} onAnswer={confirmation.answer} />
            ) : null}
            {/* Last, so that it also stacks above any dialog. */}
            <Toast toast={toast} onDismiss={dismissToast} />
          </div>
        </PlatformContext.Provider>
      </LangContext.Provider>
    </PageContext.Provider>
  );
}
