// The profile actions of the main screen. The "launch-last" shortcut and the tray run the
// same launch as the row's button.
import { BridgeError } from '../../lib/bridge';
import type { TKey } from '../../lib/i18n';
import { isCliKind } from '../../lib/kinds';
import type { Profile } from '../../lib/wire';
import type { PageApi } from '../../lib/page';
import type { ToastAction } from '../../lib/useToast';
import { backupLabel } from './backupLabel';

export interface ProfileActions {
  launch(p: Profile): Promise<void>;
  stop(p: Profile): Promise<void>;
  restart(p: Profile): Promise<void>;
  resetLogin(p: Profile): Promise<void>;
  remove(p: Profile): Promise<void>;
  revealData(p: Profile): Promise<void>;
  wrapper(p: Profile): Promise<void>;
  launchOfficial(kind: string, displayName: string): Promise<void>;
}

/** The row's Stop: ends the profile's processes and says how many. */
export async function stopProfile(page: PageApi, T: (key: TKey) => string, p: Pick<Profile, 'id' | 'name'>): Promise<void> {
  await page.withBusy(p.id, async () => {
    const count = await page.bridge.invoke('stop_profile', { id: p.id });
    if (typeof count === 'number' && count > 0) page.flashInfo(`${T('toast.stopped')} · ${count}`);
    else page.flashInfo(`${p.name} · ${T('toast.stopped')}`);
    await page.refreshProfiles();
  });
}

/**
 * The toast of a failed action on a profile's data (clear login, restore, purge): when the
 * back-end refused because a process of the profile still runs ("busy"), the toast offers
 * Stop for that profile; any other failure shows as it is.
 */
export function flashDataActionError(page: PageApi, T: (key: TKey) => string, p: Pick<Profile, 'id' | 'name'>, error: unknown): void {
  if (error instanceof BridgeError && error.code === 'busy') {
    const stop: ToastAction = { label: T('stop'), run: () => void stopProfile(page, T, p) };
    page.flashError(error, stop);
    return;
  }
  page.flashError(error);
}

/**
 * `T` and `getProfile` read the page's current texts and list at the moment an action runs,
 * so that actions started from events or stale rows still see fresh state.
 */
export function createProfileActions(
  page: PageApi,
  T: (key: TKey) => string,
  getProfile: (id: string) => Profile | undefined,
  lang: () => string,
): ProfileActions {
  const { bridge } = page;

  // A console tool works in the folder it starts in: its start folder, else the folder
  // most recently bound to it. With neither, the user is asked once and the choice is kept;
  // false when they decline, and nothing is started.
  const ensureStartFolder = async (p: Profile): Promise<boolean> => {
    const current = getProfile(p.id) ?? p;
    if (!isCliKind(current.appKind) || current.startFolder) return true;
    const bound = await bridge.invoke('folder_bindings', { id: current.id });
    if (Array.isArray(bound) && bound.some((f) => f && f.exists === true)) return true;
    const folder = await bridge.shell('choose_folder', { title: T('startFolderAskTitle').replace('{name}', current.name) });
    if (typeof folder !== 'string' || !folder) {
      page.flashInfo(T('startFolderNeeded'));
      return false;
    }
    await bridge.invoke('set_start_folder', { id: current.id, folder });
    return true;
  };

  return {
    async launch(p) {
      await page.withBusy(p.id, async () => {
        if (!(await ensureStartFolder(p))) return;
        const result = await bridge.invoke('launch_profile', { id: p.id });
        page.flashSuccess(`${T('toast.launched')} · ${p.name}${result?.wrapperPath ? ` · ${T('toast.viaWrapper')}` : ''}`);
        void page.setPreference('lastLaunchedProfileId', p.id);
        await page.refreshProfiles();
      });
    },
    async stop(p) {
      await stopProfile(page, T, p);
    },
    async restart(p) {
      await page.withBusy(p.id, async () => {
        if (!(await ensureStartFolder(p))) return;
        await bridge.invoke('restart_profile', { id: p.id });
        page.flashSuccess(`${T('toast.restarted')} · ${p.name}`);
        void page.setPreference('lastLaunchedProfileId', p.id);
        await page.refreshProfiles();
      });
    },
    async resetLogin(p) {
      await page.withBusy(p.id, async () => {
        const yes = await page.confirm({
          title: T('resetLoginTitle'),
          message: T('resetLoginMessage'),
          confirmLabel: T('resetLogin'),
          danger: true,
        });
        if (!yes) return;
        let result;
        try {
          result = await bridge.invoke('reset_profile_login', { id: p.id });
        } catch (e) {
          flashDataActionError(page, T, p, e);
          return;
        }
        const path = result?.backupPath ? result.backupPath : p.name;
        const label = backupLabel(result?.backupPath, T('loginBackupOf'), lang());
        page.flashSuccess(`${T('toast.saved')} · ${label ?? path}`, `${T('toast.saved')} · ${path}`);
        await page.refreshProfiles();
      });
    },
    async remove(p) {
      await page.withBusy(p.id, async () => {
        const yes = await page.confirm({
          title: T('deleteProfileTitle'),
          message: T('deleteProfileMessage'),
          detail: p.name,
          confirmLabel: T('delete'),
          danger: true,
        });
        if (!yes) return;
        await bridge.invoke('delete_profile', { id: p.id, wipeData: false });
        page.flashInfo(`${T('toast.deleted')} · ${p.name}`);
        await page.refreshProfiles();
      });
    },
    async revealData(p) {
      await page.withBusy(`reveal-${p.id}`, async () => {
        try {
          await bridge.invoke('reveal_path', { path: p.dataDir });
          return;
        } catch (e) {
          if (!(e instanceof BridgeError) || e.code !== 'not-found') throw e;
        }
        // The folder went away outside Velmora: say so and offer to put an empty one back.
        const yes = await page.confirm({
          title: T('dataDirMissingTitle'),
          detail: p.dataDir,
          message: T('dataDirMissingMessage'),
          confirmLabel: T('dataDirCreate'),
        });
        if (!yes) return;
        await bridge.invoke('create_data_dir', { id: p.id });
        page.flashSuccess(`${T('toast.dataDirCreated')} · ${p.dataDir}`);
        await bridge.invoke('reveal_path', { path: p.dataDir });
      });
    },
    async wrapper(p) {
      await page.withBusy(`wrap-${p.id}`, async () => {
        if (p.generatedAppPath) {
          const path = getProfile(p.id)?.generatedAppPath ?? p.generatedAppPath;
          if (!path) {
            page.flashError(T('wrapperNotGenerated'));
            return;
          }
          await bridge.invoke('reveal_path', { path });
          return;
        }
        const path = await bridge.invoke('generate_wrapper', { id: p.id });
        page.flashSuccess(`${T('toast.wrapperGenerated')} · ${path}`);
        await page.refreshProfiles();
      });
    },
    async launchOfficial(kind, displayName) {
      await page.withBusy(`official-${kind}`, async () => {
        await bridge.invoke('launch_official', { kind });
        page.flashSuccess(`${T('toast.launched')} · ${displayName}`);
      });
    },
  };
}
