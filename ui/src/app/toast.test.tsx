// The message strip: it can be put away, and a long path in it shows by its last part.
import { screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { backupDate } from '../features/profiles/LoginBackupsSection';
import { splitPaths } from '../lib/paths';
import { answerConfirm, click, dialog, press } from '../testing/actions';
import { FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { rowButton, toastText } from '../testing/queries';
import { renderApp } from '../testing/renderApp';

const refresh = () => within(document.querySelector<HTMLElement>('.tools')!).getByRole('button', { name: 'Refresh' });

describe('toast', () => {
  it('goes away on a click', async () => {
    await renderApp();
    await click(refresh());
    expect(toastText()).toBe('Refresh');
    await click(document.querySelector('.toast')!);
    expect(toastText()).toBeNull();
  });

  it('goes away on Escape while focused, and the dialog under it stays open', async () => {
    const bridge = new FakeBridge().on('purge_all_caches', { bytesFreed: 0, purged: [], skippedRunning: [] });
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'Settings' }));
    await click(within(dialog('Settings')).getByRole('button', { name: 'Purge all caches' }));
    expect(toastText()).toBe('Nothing to purge');
    const close = within(document.querySelector<HTMLElement>('.toast')!).getByRole('button', { name: 'Dismiss' });
    close.focus();
    await press(close, { key: 'Escape' });
    expect(toastText()).toBeNull();
    expect(dialog('Settings')).toBeInTheDocument();
  });

  it('names a login backup by its date and time, with the whole path on hover', async () => {
    const work = profile({ name: 'Work' });
    const backup = '/home/ada/.config/Velmora/Profile Backups/claude/work-20250307-094105';
    const bridge = new FakeBridge().on('list_profiles', [work]).on('reset_profile_login', { profile: work, backupPath: backup });
    await renderApp(bridge);
    await click(rowButton('Work', 'Clear Login'));
    await answerConfirm(true);
    expect(toastText()).toBe(`Saved · login backup of ${backupDate(new Date(2025, 2, 7, 9, 41, 5).toISOString(), 'en')}`);
    expect(document.querySelector('.toast')).toHaveAttribute('title', `Saved · ${backup}`);
  });
});

describe('splitPaths', () => {
  it.each([
    ['Saved · /a/Profile Backups/x-1', [{ text: 'Saved' }, { text: ' · ' }, { text: 'x-1', path: '/a/Profile Backups/x-1' }]],
    ['backed up to ~/b/c/', [{ text: 'backed up to ' }, { text: 'c', path: '~/b/c/' }]],
    [
      'Menu entry created · C:\\Users\\ada\\w.cmd',
      [{ text: 'Menu entry created' }, { text: ' · ' }, { text: 'w.cmd', path: 'C:\\Users\\ada\\w.cmd' }],
    ],
    // Not paths: a slash between words, a web address, a package name, the root alone.
    ['stop / restart', [{ text: 'stop / restart' }]],
    ['see https://x.example/a/b', [{ text: 'see https://x.example/a/b' }]],
    ['npm install -g @openai/codex', [{ text: 'npm install -g @openai/codex' }]],
    ['in /', [{ text: 'in /' }]],
  ])('%s', (text, parts) => {
    expect(splitPaths(text)).toEqual(parts);
  });
});
