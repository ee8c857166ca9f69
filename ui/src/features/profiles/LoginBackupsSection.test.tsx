import { act, fireEvent, screen, within } from '@testing-library/react';
import type { vi } from 'vitest';
import { describe, expect, it } from 'vitest';
import { BridgeError } from '../../lib/bridge';
import type { LoginBackup, Profile } from '../../lib/wire';
import { answerConfirm } from '../../testing/actions';
import { FakeBridge } from '../../testing/fakeBridge';
import { profile } from '../../testing/fixtures';
import { rowOf, toastText } from '../../testing/queries';
import { renderApp, settle } from '../../testing/renderApp';
import { renderInPage } from '../../testing/renderInPage';
import { backupDate, LoginBackupsSection } from './LoginBackupsSection';

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

const ROOT = '/home/ada/.config/Velmora/Profile Backups/claude';
const backup = (name: string, createdAt: string, sizeDisplay: string): LoginBackup => ({
  path: `${ROOT}/${name}`,
  createdAt,
  size: 1,
  sizeDisplay,
});
const NEWER = backup('p-20250307-094105-2', '2025-03-07T09:41:05Z', '2.0 MiB');
const OLDER = backup('p-20240101-120000', '2024-01-01T12:00:00Z', '512 B');

/** The section alone, with a page whose helpers are recorded. */
async function renderSection(p: Profile, bridge: FakeBridge, confirmAnswer = true) {
  const page = await renderInPage(<LoginBackupsSection profile={p} />, bridge, confirmAnswer);
  return { page, section: screen.getByRole('region', { name: 'Login backups' }) };
}

// The whole page's first render takes seconds on a busy machine.
const APP_TIMEOUT = 20_000;
const items = (section: HTMLElement) => within(section).queryAllByRole('listitem');
const errorText = (fn: ReturnType<typeof vi.fn>) => String((fn.mock.calls[0]?.[0] as Error | undefined)?.message);

describe('login backups section', () => {
  it(
    'is part of the edit dialog and asks for the profile being edited',
    async () => {
      const work = profile({ name: 'Work' });
      const bridge = new FakeBridge().on('list_profiles', [work]).on('list_login_backups', [NEWER]);
      await renderApp(bridge);
      await click(within(rowOf('Work')).getByRole('button', { name: /Work/ }));
      const dialog = screen.getByRole('dialog', { name: 'Edit Profile' });
      const section = within(dialog).getByRole('region', { name: 'Login backups' });
      expect(bridge.callsOf('list_login_backups').map((c) => c.args)).toEqual([{ id: work.id }]);
      expect(items(section)).toHaveLength(1);
    },
    APP_TIMEOUT,
  );

  // The storage figures above the section follow a restore: other data is in place then, and
  // Purge is enabled or not by what is there now.
  it(
    'in the edit dialog, a restore refreshes the storage figures and the purge button',
    async () => {
      const work = profile({ name: 'Work' });
      let size = { total: 0, purgeable: 0, totalDisplay: '0 B', purgeableDisplay: '0 B' };
      const bridge = new FakeBridge()
        .on('list_profiles', [work])
        .on('list_login_backups', [NEWER])
        .on('profile_data_size', () => size)
        .on('restore_login_backup', () => {
          size = { total: 7_700_000, purgeable: 2_000_000, totalDisplay: '7.3 MiB', purgeableDisplay: '1.9 MiB' };
          return { restoredFrom: NEWER.path, backupPath: null };
        });
      await renderApp(bridge);
      await click(within(rowOf('Work')).getByRole('button', { name: /Work/ }));
      const dialog = screen.getByRole('dialog', { name: 'Edit Profile' });
      // The name field is captioned by what it holds.
      expect(within(dialog).getByRole('textbox', { name: 'Name' })).toHaveValue('Work');
      expect(within(dialog).getByTestId('size-total')).toHaveTextContent('0 B');
      expect(within(dialog).getByRole('button', { name: 'Purge cache' })).toBeDisabled();
      await click(within(dialog).getByRole('button', { name: 'Restore' }));
      await answerConfirm(true);
      expect(within(dialog).getByTestId('size-total')).toHaveTextContent('7.3 MiB');
      expect(within(dialog).getByTestId('size-purgeable')).toHaveTextContent('1.9 MiB');
      expect(within(dialog).getByRole('button', { name: 'Purge cache' })).toBeEnabled();
    },
    APP_TIMEOUT,
  );

  it('lists each backup with its date and size in the order given', async () => {
    const { section } = await renderSection(profile(), new FakeBridge().on('list_login_backups', [NEWER, OLDER]));
    const rows = items(section);
    expect(rows.map((r) => r.getAttribute('title'))).toEqual([NEWER.path, OLDER.path]);
    expect(rows[0]).toHaveTextContent(backupDate(NEWER.createdAt, 'en'));
    expect(rows[0]).toHaveTextContent('2.0 MiB');
    expect(rows[1]).toHaveTextContent(backupDate(OLDER.createdAt, 'en'));
    expect(rows[1]).toHaveTextContent('512 B');
  });

  it.each([
    ['an empty list', (b: FakeBridge) => b.on('list_login_backups', []), null],
    ['a reply that is not a list', (b: FakeBridge) => b.on('list_login_backups', { x: 1 } as never), null],
    ['a failed listing', (b: FakeBridge) => b.fail('list_login_backups', 'io error: denied'), 'io error: denied'],
  ] as const)('shows "none yet" for %s', async (_label, setup, error) => {
    const { page, section } = await renderSection(profile(), setup(new FakeBridge()));
    expect(section).toHaveTextContent('No login backups yet');
    expect(items(section)).toHaveLength(0);
    if (error) expect(errorText(page.flashError)).toBe(error);
    else expect(page.flashError).not.toHaveBeenCalled();
  });

  it.each([
    [
      'Restore',
      'restore_login_backup',
      {
        title: 'Restore this login backup?',
        message: expect.stringContaining('The current data directory is first backed up'),
        confirmLabel: 'Restore',
      },
    ],
    [
      'Delete',
      'delete_login_backup',
      {
        title: 'Delete this login backup?',
        detail: OLDER.path,
        message: expect.stringContaining('The backup folder'),
        confirmLabel: 'Delete',
        danger: true,
      },
    ],
  ] as const)('%s asks first; cancelling sends nothing', async (label, cmd, question) => {
    const bridge = new FakeBridge().on('list_login_backups', [NEWER, OLDER]);
    const { page, section } = await renderSection(profile(), bridge, false);
    bridge.reset();
    await click(within(items(section)[1]!).getByRole('button', { name: label }));
    expect(page.confirm).toHaveBeenCalledOnce();
    expect(page.confirm.mock.calls[0]).toEqual([question]);
    expect(bridge.callsOf(cmd)).toHaveLength(0);
    expect(bridge.calls).toHaveLength(0);
    expect(page.flashSuccess).not.toHaveBeenCalled();
  });

  it('a confirmed restore sends that path, toasts, and reloads the backups and profiles', async () => {
    const work = profile({ name: 'Work' });
    const aside = backup('p-20250308-100000', '2025-03-08T10:00:00Z', '1.0 KiB');
    let listed = [NEWER, OLDER];
    const bridge = new FakeBridge()
      .on('list_login_backups', () => listed)
      .on('restore_login_backup', (a) => {
        listed = [aside, NEWER];
        return { restoredFrom: a.backupPath, backupPath: aside.path };
      });
    const { page, section } = await renderSection(work, bridge);
    await click(within(items(section)[1]!).getByRole('button', { name: 'Restore' }));
    expect(bridge.callsOf('restore_login_backup').map((c) => c.args)).toEqual([{ id: work.id, backupPath: OLDER.path }]);
    expect(page.flashSuccess.mock.calls).toEqual([
      [`Restored · login backup of ${backupDate(new Date(2024, 0, 1, 12, 0, 0).toISOString(), 'en')}`, `Restored · ${OLDER.path}`],
    ]);
    expect(page.refreshProfiles).toHaveBeenCalledOnce();
    expect(items(section).map((r) => r.getAttribute('title'))).toEqual([aside.path, NEWER.path]);
  });

  it('a restore refused as busy offers Stop for the profile', async () => {
    const work = profile({ name: 'Work' });
    const refusal = new BridgeError('Work is still running (process 9, /usr/bin/claude). Stop it first.', 'busy');
    const bridge = new FakeBridge()
      .on('list_login_backups', [OLDER])
      .on('restore_login_backup', () => {
        throw refusal;
      })
      .on('stop_profile', 1);
    const { page, section } = await renderSection(work, bridge);
    await click(within(items(section)[0]!).getByRole('button', { name: 'Restore' }));
    expect(page.flashError).toHaveBeenCalledOnce();
    const [error, offer] = page.flashError.mock.calls[0] as [unknown, { label: string; run: () => void } | undefined];
    expect(error).toBe(refusal);
    expect(offer?.label).toBe('Stop');
    await act(async () => offer?.run());
    await settle();
    expect(bridge.callsOf('stop_profile').map((c) => c.args)).toEqual([{ id: work.id }]);
    expect(page.flashInfo).toHaveBeenCalledWith('Stopped · 1');
  });

  it('a confirmed delete toasts what was freed; a refusal shows the back-end text and keeps the row', async () => {
    const work = profile({ name: 'Work' });
    let listed = [NEWER, OLDER];
    const bridge = new FakeBridge()
      .on('list_login_backups', () => listed)
      .on('delete_login_backup', () => {
        listed = [NEWER];
        return { bytesFreed: 512, bytesFreedDisplay: '512 B' };
      });
    const { page, section } = await renderSection(work, bridge);
    await click(within(items(section)[1]!).getByRole('button', { name: 'Delete' }));
    expect(bridge.callsOf('delete_login_backup').map((c) => c.args)).toEqual([{ id: work.id, backupPath: OLDER.path }]);
    expect(page.flashSuccess.mock.calls).toEqual([['Deleted · 512 B']]);
    expect(page.refreshProfiles).not.toHaveBeenCalled();
    expect(items(section)).toHaveLength(1);

    bridge.fail('delete_login_backup', `not a login backup of Work: ${NEWER.path}`);
    await click(within(items(section)[0]!).getByRole('button', { name: 'Delete' }));
    expect(errorText(page.flashError)).toBe(`not a login backup of Work: ${NEWER.path}`);
    expect(items(section)).toHaveLength(1);
    expect(within(items(section)[0]!).getByRole('button', { name: 'Delete' })).toBeEnabled();
  });

  it('disables Restore while the profile runs and says why; Delete stays available', async () => {
    const { section } = await renderSection(profile({ isRunning: true }), new FakeBridge().on('list_login_backups', [NEWER]));
    const why = "Stop the profile first — can't restore a backup while it runs.";
    expect(section).toHaveTextContent(why);
    const restore = within(section).getByRole('button', { name: 'Restore' });
    expect(restore).toBeDisabled();
    expect(restore).toHaveAttribute('title', why);
    expect(within(section).getByRole('button', { name: 'Delete' })).toBeEnabled();
  });
});

describe('settings: all login backups', () => {
  it(
    'shows their total size and opens the folder that holds them',
    async () => {
      const bridge = new FakeBridge()
        .on('login_backups_size', { total: 3 * 1048576, totalDisplay: '3.0 MiB' })
        .on('app_metadata', { backupsRoot: '/home/ada/.config/Velmora/Profile Backups' } as never);
      await renderApp(bridge);
      await click(screen.getByRole('button', { name: 'Settings' }));
      const section = screen.getByRole('heading', { name: 'Login backups' }).closest('section')!;
      expect(section).toHaveTextContent('3.0 MiB');
      await click(within(section).getByRole('button', { name: 'Open folder' }));
      expect(bridge.callsOf('reveal_path').map((c) => c.args)).toEqual([{ path: '/home/ada/.config/Velmora/Profile Backups' }]);
      expect(toastText()).toBeNull();
    },
    APP_TIMEOUT,
  );
});

describe('backupDate', () => {
  it('shows a readable instant in the given locale and anything else as sent', () => {
    expect(backupDate('2025-03-07T09:41:05Z', 'en-GB')).toBe(
      new Date('2025-03-07T09:41:05Z').toLocaleString('en-GB', {
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        second: '2-digit',
      }),
    );
    expect(backupDate('someday')).toBe('someday');
    expect(backupDate(null)).toBe('');
  });
});
