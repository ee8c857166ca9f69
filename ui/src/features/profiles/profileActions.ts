// The profile actions of the main screen. The "launch-last" shortcut and the tray run the
// same launch as the row's button.
import { BridgeError } from '../../lib/bridge';
import type { TKey } from '../../lib/i18n';
import type { Profile } from '../../lib/model';
import type { PageApi } from '../../lib/page';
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

/**
 * `T` and `getProfile` read the page's current texts and list at the moment an action runs,
 * so that actions started from events or stale rows still see fresh state.
 */
export function createProfileActions(
  page: PageApi,
  T: (key: TKey) => string,
  getProfile: (id: string) => Profile | undefined,
): ProfileActions {
  const { bridge } = page;

  return {
    async launch(p) {
      await page.withBusy(p.id, async () => {
        const result = await bridge.invoke('launch_profile', { id: p.id });
        page.flashSuccess(`${T('toast.launched')} · ${p.name}${result?.wrapperPath ? ` · ${T('toast.viaWrapper')}` : ''}`);
        void page.setPreference('lastLaunchedProfileId', p.id);
        await page.refreshProfiles();
      });
    },
    async stop(p) {
      await page.withBusy(p.id, async () => {
        const count = await bridge.invoke('stop_profile', { id: p.id });
        if (typeof count === 'number' && count > 0) page.flashInfo(`${T('toast.stopped')} · ${count}`);
        else page.flashInfo(`${p.name} · ${T('toast.stopped')}`);
        await page.refreshProfiles();
      });
    },
    async restart(p) {
      await page.withBusy(p.id, async () => {
        await bridge.invoke('restart_profile', { id: p.id });
        page.flashSuccess(`${T('toast.restarted')} · ${p.name}`);
        void page.setPreference('lastLaunchedProfileId', p.id);
        await page.refreshProfiles();
      });
    },
    async resetLogin(p) {
      await page.withBusy(p.id, async () => {
        const yes = await page.confirm({ title: T('resetLoginTitle'), message: T('resetLoginMessage'), confirmLabel: T('resetLogin'), danger: true });
        if (!yes) return;
        const result = await bridge.invoke('reset_profile_login', { id: p.id });
        const path = result?.backupPath ? result.backupPath : p.name;
        const label = backupLabel(result?.backupPath, T('loginBackupOf'));
        page.flashSuccess(`${T('toast.saved')} · ${label ?? path}`, `${T('toast.saved')} · ${path}`);
        await page.refreshProfiles();
      });
    },
    async remove(p) {
      await page.withBusy(p.id, async () => {
        const yes = await page.confirm({ title: T('deleteProfileTitle'), message: T('deleteProfileMessage'), detail: p.name, confirmLabel: T('delete'), danger: true });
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
        const yes = await page.confirm({ title: T('dataDirMissingTitle'), detail: p.dataDir, message: T('dataDirMissingMessage'), confirmLabel: T('dataDirCreate') });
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
