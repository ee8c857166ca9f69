import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { BoundFolder, Profile, SharedItemStatus } from '../../lib/wire';
import { FakeBridge } from '../../testing/fakeBridge';
import { profile } from '../../testing/fixtures';
import { rowOf } from '../../testing/queries';
import { renderApp, settle } from '../../testing/renderApp';
import { renderInPage } from '../../testing/renderInPage';
import { BoundFoldersSection } from './BoundFoldersSection';
import { SharedSetupSection } from './SharedSetupSection';

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

const renderIn = renderInPage;

const SOURCE = '/home/ada/.claude';
const cli = (over: Partial<Profile> = {}) => profile({ appKind: 'claude-cli', name: 'Work', ...over });
const status = (item: string, state: SharedItemStatus['state'], detail = ''): SharedItemStatus => ({ item, state, detail });
const rows = (region: HTMLElement) => within(region).queryAllByRole('listitem');
const APP_TIMEOUT = 20_000;

describe('shared setup section', () => {
  it.each([
    ['linked', 'linked', false],
    ['own-copy', 'own copy', true],
    ['missing-in-source', 'not in your setup', false],
    // Made by the tool itself (Claude Code's plugins/) while your setup has none: no action.
    ['absent', "not in your setup · the profile's own", false],
    ['broken-link', 'broken link/home/ada/.claude/agents', false],
    ['unlinkable', 'cannot be linkedpermission denied', false],
  ] as const)('shows a %s item as "%s" (action offered: %s)', async (state, text, offersUse) => {
    const detail = state === 'broken-link' ? '/home/ada/.claude/agents' : state === 'unlinkable' ? 'permission denied' : '';
    const bridge = new FakeBridge().on('shared_setup_status', [status('agents', state, detail)]);
    await renderIn(<SharedSetupSection profile={cli({ sharedSetup: true })} sourceFolder={SOURCE} />, bridge);
    const [row] = rows(screen.getByRole('region', { name: 'Shared setup' }));
    expect(row!.textContent).toContain(text);
    expect(within(row!).queryByRole('button', { name: 'Use shared' }) !== null).toBe(offersUse);
  });

  it('names the source folder and switches the setup on, then shows the new state', async () => {
    let on = false;
    const bridge = new FakeBridge()
      .on('shared_setup_status', () => [status('CLAUDE.md', on ? 'linked' : 'not-linked')])
      .on('set_shared_setup', (a) => {
        on = a.enabled;
        return cli({ sharedSetup: on });
      });
    const page = await renderIn(<SharedSetupSection profile={cli()} sourceFolder={SOURCE} />, bridge);
    const region = screen.getByRole('region', { name: 'Shared setup' });
    expect(region.textContent).toContain(SOURCE);
    expect(rows(region)[0]!.textContent).toContain('not linked yet');
    await click(within(region).getByRole('checkbox', { name: /Use shared setup/ }));
    expect(bridge.callsOf('set_shared_setup')[0]!.args).toMatchObject({ enabled: true });
    expect(rows(region)[0]!.textContent).toContain('linked');
    expect(page.refreshProfiles).toHaveBeenCalled();
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('moves an own copy aside only when confirmed (%s)', async (answer, calls) => {
    const bridge = new FakeBridge()
      .on('shared_setup_status', [status('settings.json', 'own-copy')])
      .on('use_shared_item', '/home/ada/.config/Velmora/Profile Backups/claude-cli/x-own-copies/settings.json');
    const page = await renderIn(<SharedSetupSection profile={cli({ sharedSetup: true })} sourceFolder={SOURCE} />, bridge, answer);
    await click(screen.getByRole('button', { name: 'Use shared' }));
    expect(bridge.callsOf('use_shared_item')).toHaveLength(calls);
    if (calls) {
      expect(bridge.callsOf('use_shared_item')[0]!.args).toMatchObject({ item: 'settings.json' });
      expect(page.flashSuccess.mock.calls[0]![0]).toContain('x-own-copies/settings.json');
    }
  });

  it(
    'is shown in the edit dialog of console tools only',
    async () => {
      const work = cli();
      const desk = profile({ name: 'Desk' });
      const bridge = new FakeBridge().on('list_profiles', [work, desk]).on('shared_setup_status', []).on('folder_bindings', []);
      await renderApp(bridge);
      await click(within(rowOf('Desk')).getByRole('button', { name: /Desk/ }));
      expect(screen.queryByRole('region', { name: 'Shared setup' })).toBeNull();
      expect(bridge.callsOf('shared_setup_status')).toHaveLength(0);
    },
    APP_TIMEOUT,
  );
});

describe('bound folders section', () => {
  const GONE: BoundFolder = { folder: '/home/ada/old-client', exists: false };
  const HERE: BoundFolder = { folder: '/home/ada/work/acme', exists: true };

  it('lists the folders and marks one that no longer exists', async () => {
    const bridge = new FakeBridge().on('folder_bindings', [HERE, GONE]);
    await renderIn(<BoundFoldersSection profile={cli()} />, bridge);
    const [here, gone] = rows(screen.getByRole('region', { name: 'Folders' }));
    expect(here!.textContent).not.toContain('no longer exists');
    expect(gone!.textContent).toContain('no longer exists');
  });

  it.each([
    ['a chosen folder is bound', '/home/ada/work/beta', 1],
    ['a cancelled chooser binds nothing', null, 0],
  ])('%s', async (_name, chosen, binds) => {
    const bridge = new FakeBridge()
      .on('folder_bindings', [])
      .on('choose_folder', chosen)
      .on('bind_folder', (a) => [{ folder: a.folder, exists: true }]);
    await renderIn(<BoundFoldersSection profile={cli()} />, bridge);
    await click(screen.getByRole('button', { name: 'Add folder…' }));
    expect(bridge.callsOf('choose_folder')[0]!.args.title).toContain('Work');
    expect(bridge.callsOf('bind_folder')).toHaveLength(binds);
    if (chosen) expect(screen.getByRole('region', { name: 'Folders' }).textContent).toContain(chosen);
  });

  it('removes a binding, and reloads the list when the removal fails', async () => {
    let list = [HERE, GONE];
    const bridge = new FakeBridge()
      .on('folder_bindings', () => list)
      .on('unbind_folder', (a) => {
        if (a.folder === HERE.folder) throw new Error('bindings.json.lock is held by another process');
        list = list.filter((f) => f.folder !== a.folder);
        return list;
      });
    const page = await renderIn(<BoundFoldersSection profile={cli()} />, bridge);
    const region = screen.getByRole('region', { name: 'Folders' });
    await click(within(rows(region)[1]!).getByRole('button', { name: 'Remove' }));
    expect(rows(region)).toHaveLength(1);
    await click(within(rows(region)[0]!).getByRole('button', { name: 'Remove' }));
    expect(page.flashError).toHaveBeenCalled();
    expect(rows(region)).toHaveLength(1);
  });
});
