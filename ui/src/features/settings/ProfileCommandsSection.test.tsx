import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ProfileCommands } from '../../lib/wire';
import { FakeBridge } from '../../testing/fakeBridge';
import { renderApp, settle } from '../../testing/renderApp';

const listing = (enabled: boolean, unavailable: string | null = null): ProfileCommands => ({
  enabled,
  folder: '/home/u/.local/bin',
  folderOnPath: false,
  unavailable,
  commands: [
    {
      profileId: 'a',
      appKind: 'claude-cli',
      profileName: 'Work',
      command: 'claude-work',
      path: '/home/u/.local/bin/claude-work',
      state: enabled ? 'written' : 'missing',
      blockedBy: null,
    },
    {
      profileId: 'b',
      appKind: 'codex-cli',
      profileName: 'Theirs',
      command: 'codex-theirs',
      path: '/home/u/.local/bin/codex-theirs',
      state: 'blocked',
      blockedBy: '/home/u/.local/bin/codex-theirs',
    },
    {
      profileId: 'c',
      appKind: 'claude-cli',
      profileName: 'Monitor',
      command: 'claude-monitor',
      path: '/home/u/.local/bin/claude-monitor',
      state: 'blocked',
      blockedBy: '/usr/bin/claude-monitor',
    },
  ],
});

async function openSettings() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Settings' })));
  await settle();
  return screen.getByRole('dialog', { name: 'Settings' });
}

describe('settings: per-profile commands', () => {
  it('switches the preference on, asks for the names again and shows them only while on', async () => {
    let enabled = false;
    const bridge = new FakeBridge()
      .on('list_profile_commands', () => listing(enabled))
      .on('update_preferences', (args) => {
        enabled = args.preferences.profileCommandsEnabled;
        return args.preferences;
      });
    await renderApp(bridge);
    const settings = await openSettings();
    // Off, nothing is written: no names to list.
    expect(settings).not.toHaveTextContent('codex-theirs');
    expect(settings).not.toHaveTextContent('is not on your PATH');
    // Only the command is set as code, not the sentence around it.
    expect([...settings.querySelectorAll('code')].map((c) => c.textContent)).toContain('velmoractl run NAME');
    expect(within(settings).getByText(/Run a CLI profile in the current folder/).tagName).not.toBe('CODE');

    const toggle = within(settings).getByRole('checkbox', { name: /A command for each CLI profile/ });
    expect(toggle).not.toBeChecked();
    await act(async () => fireEvent.click(toggle));
    await settle();
    expect(bridge.callsOf('update_preferences').at(-1)?.args.preferences).toMatchObject({ profileCommandsEnabled: true });
    expect(bridge.callsOf('list_profile_commands')).toHaveLength(2);
    expect(settings).toHaveTextContent('/home/u/.local/bin is not on your PATH yet');
    expect(settings).toHaveTextContent('claude-work');
    expect(settings).toHaveTextContent('codex-theirs · blocked by /home/u/.local/bin/codex-theirs');
    expect(settings).toHaveTextContent('claude-monitor · blocked by /usr/bin/claude-monitor');
    // The whole app renders here; a machine busy building can take longer than the default.
  }, 20000);

  it('says why no command is written when velmoractl has no absolute path', async () => {
    const bridge = new FakeBridge().on('list_profile_commands', () => listing(true, "velmoractl was found only as './velmoractl'"));
    await renderApp(bridge);
    const settings = await openSettings();
    expect(settings).toHaveTextContent("No command is written: velmoractl was found only as './velmoractl'");
  }, 20000);
});
