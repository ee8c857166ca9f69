import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { BoundFolder, LaunchResult, Profile } from '../../lib/wire';
import { FakeBridge } from '../../testing/fakeBridge';
import { profile } from '../../testing/fixtures';
import { rowButton, rowOf, toastText } from '../../testing/queries';
import { renderApp, settle } from '../../testing/renderApp';
import { renderInPage } from '../../testing/renderInPage';
import { StartFolderSection } from './StartFolderSection';

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

const APP_TIMEOUT = 20_000;
const codex = (over: Partial<Profile> = {}) => profile({ appKind: 'codex-cli', name: 'Work', ...over });
const launched = (p: Profile): LaunchResult => ({
  info: { kind: p.appKind, appPath: '/usr/bin/codex', version: null },
  wrapperPath: null,
  profile: p,
  alreadyRunning: false,
});

// A Codex CLI row with the tool installed; `folders` is what folder_bindings answers.
async function showRow(p: Profile, folders: BoundFolder[], chosen: string | null) {
  const bridge = new FakeBridge()
    .on('list_profiles', [p])
    .on('list_installed_apps', [{ kind: 'codex-cli', appPath: '/usr/bin/codex', version: null }])
    .on('folder_bindings', folders)
    .on('choose_folder', chosen)
    .on('set_start_folder', (a) => ({ ...p, startFolder: a.folder }))
    .on('launch_profile', launched(p));
  await renderApp(bridge);
  await click(screen.getByRole('button', { name: 'Codex CLI' }));
  bridge.reset();
  return bridge;
}

const order = (bridge: FakeBridge) => bridge.calls.map((c) => c.cmd).filter((c) => c !== 'list_profiles' && c !== 'update_preferences');

describe('start folder of a command-line profile', () => {
  it(
    'asks once when there is neither a start folder nor a bound folder, keeps the choice, then launches',
    async () => {
      const p = codex();
      const bridge = await showRow(p, [{ folder: '/gone', exists: false }], '/home/ada/src/acme');
      await click(rowButton('Work', 'Launch'));
      expect(order(bridge)).toEqual(['folder_bindings', 'choose_folder', 'set_start_folder', 'launch_profile']);
      expect(bridge.callsOf('set_start_folder')[0]?.args).toEqual({ id: p.id, folder: '/home/ada/src/acme' });
    },
    APP_TIMEOUT,
  );

  it(
    'launches nothing when the choice is declined, and says why',
    async () => {
      const bridge = await showRow(codex(), [], null);
      await click(rowButton('Work', 'Launch'));
      expect(bridge.callsOf('set_start_folder')).toHaveLength(0);
      expect(bridge.callsOf('launch_profile')).toHaveLength(0);
      expect(toastText()).toBe('Not launched: a command-line profile needs a folder to start in.');
    },
    APP_TIMEOUT,
  );

  it.each([
    ['a stored start folder', codex({ startFolder: '/home/ada/src' }), [] as BoundFolder[], []],
    ['a bound folder that exists', codex(), [{ folder: '/home/ada/w', exists: true }], ['folder_bindings']],
  ])(
    'asks nothing with %s',
    async (_label, p, folders, before) => {
      const bridge = await showRow(p, folders, '/never');
      await click(rowButton('Work', 'Launch'));
      expect(order(bridge)).toEqual([...before, 'launch_profile']);
    },
    APP_TIMEOUT,
  );

  it('is chosen through the folder chooser and cleared in the edit dialog', async () => {
    const p = codex({ startFolder: null });
    const bridge = new FakeBridge()
      .on('choose_folder', '/home/ada/src/acme')
      .on('set_start_folder', (a) => ({ ...p, startFolder: a.folder }));
    await renderInPage(<StartFolderSection profile={p} />, bridge);
    const region = screen.getByRole('region', { name: 'Start folder' });
    expect(within(region).getByTestId('start-folder')).toHaveTextContent(
      'Not chosen: the folder most recently bound to this profile is used.',
    );
    await click(within(region).getByRole('button', { name: 'Choose…' }));
    expect(bridge.callsOf('choose_folder')[0]?.args).toEqual({ title: 'Choose the folder Work starts in' });
    expect(within(region).getByTestId('start-folder')).toHaveTextContent('/home/ada/src/acme');
    await click(within(region).getByRole('button', { name: 'Clear' }));
    expect(bridge.callsOf('set_start_folder').map((c) => c.args.folder)).toEqual(['/home/ada/src/acme', null]);
    expect(within(region).queryByRole('button', { name: 'Clear' })).toBeNull();
  });

  it('keeps the folder shown when the back-end refuses it', async () => {
    const p = codex({ startFolder: '/home/ada/old' });
    const bridge = new FakeBridge().on('choose_folder', '/etc/passwd').fail('set_start_folder', '/etc/passwd is not a folder');
    const page = await renderInPage(<StartFolderSection profile={p} />, bridge);
    const region = screen.getByRole('region', { name: 'Start folder' });
    await click(within(region).getByRole('button', { name: 'Choose…' }));
    expect(within(region).getByTestId('start-folder')).toHaveTextContent('/home/ada/old');
    expect(page.flashError).toHaveBeenCalledTimes(1);
    expect(String(page.flashError.mock.calls[0]?.[0])).toContain('/etc/passwd is not a folder');
  });
});

describe('a variable that overrides the login', () => {
  it(
    'is named in the row of the profile it overrides',
    async () => {
      const bridge = new FakeBridge().on('list_profiles', [
        codex({ loginOverride: 'OPENAI_API_KEY' }),
        codex({ name: 'Other', loginOverride: null }),
      ]);
      await renderApp(bridge);
      await click(screen.getByRole('button', { name: 'Codex CLI' }));
      expect(within(rowOf('Work')).getByTestId('login-override')).toHaveTextContent(
        'OPENAI_API_KEY is set where Velmora runs and overrides this login',
      );
      expect(within(rowOf('Other')).queryByTestId('login-override')).toBeNull();
    },
    APP_TIMEOUT,
  );
});
