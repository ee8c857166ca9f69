import { useCallback, useState } from 'react';
import { GhostButton } from '../../components/ui/Button';
import { TrashIcon } from '../../components/ui/icons';
import type { LoginBackup, Profile } from '../../lib/wire';
import { formatTime } from '../../lib/format';
import { useLang, usePage, useT } from '../../lib/page';
import { backupLabel } from './backupLabel';
import { useLoadedList } from '../../lib/useLoadedList';
import { flashDataActionError } from './profileActions';

const isBackup = (b: unknown): b is LoginBackup => Boolean(b) && typeof (b as LoginBackup).path === 'string';

/** A backup's time, with its year, in the page's language; the text as sent when it cannot be read. */
export function backupDate(createdAt: unknown, locale?: string): string {
  return typeof createdAt === 'string' ? formatTime(createdAt, locale, { year: true }) : '';
}

/**
 * The edit dialog's "Login backups": what earlier login resets set aside, each with its
 * date and size, and a confirmed restore (not while the profile runs) or delete.
 */
export function LoginBackupsSection({
  profile,
  onRestored,
}: {
  profile: Pick<Profile, 'id' | 'name' | 'isRunning'>;
  onRestored?: () => void;
}) {
  const page = usePage();
  const T = useT();
  const lang = useLang();
  const [busyPath, setBusyPath] = useState<string | null>(null);
  const running = Boolean(profile.isRunning);
  const fetch = useCallback(() => page.bridge.invoke('list_login_backups', { id: profile.id }), [page, profile.id]);
  const { items: backups, reload: load, alive } = useLoadedList(fetch, isBackup, page.flashError);

  const act = async (backup: LoginBackup, kind: 'restore' | 'delete') => {
    const question =
      kind === 'restore'
        ? { title: T('loginBackupRestoreTitle'), message: T('loginBackupRestoreMessage'), confirmLabel: T('loginBackupRestore') }
        : {
            title: T('loginBackupDeleteTitle'),
            message: T('loginBackupDeleteMessage'),
            detail: backup.path,
            confirmLabel: T('delete'),
            danger: true,
          };
    if (!(await page.confirm(question))) return;
    setBusyPath(backup.path);
    try {
      if (kind === 'restore') {
        const r = await page.bridge.invoke('restore_login_backup', { id: profile.id, backupPath: backup.path });
        const from = r?.restoredFrom ?? profile.name;
        const label = backupLabel(r?.restoredFrom, T('loginBackupOf'), lang);
        page.flashSuccess(`${T('toast.restored')} · ${label ?? from}`, `${T('toast.restored')} · ${from}`);
        onRestored?.();
        await page.refreshProfiles();
      } else {
        const r = await page.bridge.invoke('delete_login_backup', { id: profile.id, backupPath: backup.path });
        page.flashSuccess(`${T('toast.deleted')} · ${r?.bytesFreedDisplay ?? backup.sizeDisplay}`);
      }
    } catch (e) {
      if (kind === 'restore') flashDataActionError(page, T, profile, e);
      else page.flashError(e);
    } finally {
      if (alive.current) setBusyPath(null);
    }
    await load();
  };

  return (
    <section className="storage login-backups" aria-label={T('loginBackupsTitle')}>
      <h3 className="section-title">{T('loginBackupsTitle')}</h3>
      {backups === null ? (
        <p className="muted">…</p>
      ) : backups.length === 0 ? (
        <p className="hint hint-faint">{T('loginBackupsEmpty')}</p>
      ) : (
        <>
          {running ? (
            <p className="hint hint-faint" data-testid="restore-blocked">
              {T('loginBackupRestoreRunningBlock')}
            </p>
          ) : null}
          <ul className="backup-list">
            {backups.map((b) => (
              <li key={b.path} className="backup-item" title={b.path}>
                <span className="backup-date">{backupDate(b.createdAt, lang)}</span>
                <span className="backup-size">{typeof b.sizeDisplay === 'string' ? b.sizeDisplay : ''}</span>
                <GhostButton
                  small
                  busy={busyPath === b.path}
                  disabled={running || busyPath !== null}
                  title={running ? T('loginBackupRestoreRunningBlock') : undefined}
                  onClick={() => void act(b, 'restore')}
                >
                  {T('loginBackupRestore')}
                </GhostButton>
                <GhostButton small icon={<TrashIcon size={12} />} disabled={busyPath !== null} onClick={() => void act(b, 'delete')}>
                  {T('delete')}
                </GhostButton>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
