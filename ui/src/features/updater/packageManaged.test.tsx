// A program installed by the package manager is updated by it: the dialog says so in the
// page's language and offers nothing that would download or install.
import { screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_PREFERENCES } from '../../lib/wire';
import { ja, zh } from '../../lib/locales';
import { click, dialog } from '../../testing/actions';
import { FakeBridge, linuxShellState } from '../../testing/fakeBridge';
import { renderApp } from '../../testing/renderApp';

const release = { version: '1.2.0', currentVersion: '1.1.5', body: 'Fixes.', date: null };

describe('update dialog for a package-manager install', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => vi.useRealTimers());

  async function openUpdate(bridge: FakeBridge, settings: string, check: string) {
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: settings }));
    await click(within(dialog(settings)).getByRole('button', { name: check }));
  }

  it.each([
    ['en', 'Settings', 'Check for updates', 'Update available', 'Download and install', /installed by your package manager/],
    ['zh', zh.settings, zh.updateCheck, zh.updateAvailable, zh.updateDownload, zh.updateViaPackageManager],
    ['ja', ja.settings, ja.updateCheck, ja.updateAvailable, ja.updateDownload, ja.updateViaPackageManager],
  ] as const)('in %s it points to the package manager and offers no download', async (language, settings, check, title, download, note) => {
    const bridge = new FakeBridge()
      .on('get_preferences', { ...DEFAULT_PREFERENCES, language, firstRunCompleted: true })
      .on('check_for_update', { ...release, viaPackageManager: true });
    await openUpdate(bridge, settings, check);
    const u = dialog(`${title} · v1.2.0`);
    expect(within(u).getByText(note)).toBeInTheDocument();
    expect(within(u).queryByRole('button', { name: download })).toBeNull();
    expect(within(u).getByLabelText('release notes')).toHaveTextContent('Fixes.');
    expect(bridge.callsOf('install_update')).toHaveLength(0);
  });

  it('on Windows it points to the installer, run as an administrator', async () => {
    const bridge = new FakeBridge()
      .on('get_shell_state', { ...linuxShellState(), platform: 'windows' })
      .on('check_for_update', { ...release, viaPackageManager: true });
    await openUpdate(bridge, 'Settings', 'Check for updates');
    const u = dialog('Update available · v1.2.0');
    expect(within(u).getByText(/installer as an administrator/)).toBeInTheDocument();
    expect(within(u).queryByText(/package manager/)).toBeNull();
    expect(within(u).queryByRole('button', { name: 'Download and install' })).toBeNull();
  });

  it('offers the download, without the note, when the program can replace itself', async () => {
    const bridge = new FakeBridge()
      .on('check_for_update', { ...release, viaPackageManager: false })
      .on('install_update', null)
      .on('restart_app', null);
    await openUpdate(bridge, 'Settings', 'Check for updates');
    const u = dialog('Update available · v1.2.0');
    expect(within(u).queryByText(/package manager/)).toBeNull();
    await click(within(u).getByRole('button', { name: 'Download and install' }));
    expect(bridge.callsOf('install_update')).toHaveLength(1);
  });
});
