import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, FakeBridge, linuxShellState } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { dialogs, rowButton, rowOf, shownNames, toastText, toastTone } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import { answerConfirm } from '../testing/actions';
import { backupDate } from '../features/profiles/LoginBackupsSection';
import type { LaunchResult, Profile } from '../lib/wire';
import { BridgeError } from '../lib/bridge';

function launchResult(p: Profile, wrapperPath: string | null): LaunchResult {
  return { info: { kind: p.appKind, appPath: '/opt/Claude/claude', version: null }, wrapperPath, profile: p, alreadyRunning: false };
}

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

describe('launch, stop and restart', () => {
  it.each([
    ['/home/ada/.local/share/applications/velmora/claude/work.desktop', 'Launched · Work · menu entry'],
    [null, 'Launched · Work'],
    ['', 'Launched · Work'],
  ])('launch with wrapper %j toasts %s, remembers the profile and reloads', async (wrapperPath, text) => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('launch_profile', () => launchResult(work, wrapperPath));
    await renderApp(bridge);
    bridge.reset();
    await click(rowButton('Work', 'Launch'));
    expect(toastText()).toBe(text);
    expect(toastTone()).toBe('success');
    expect(bridge.callsOf('launch_profile')).toEqual([{ cmd: 'launch_profile', args: { id: work.id } }]);
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toMatchObject({ lastLaunchedProfileId: work.id });
    expect(bridge.callsOf('list_profiles')).toHaveLength(1);
  });

  it.each([
    [3, 'Stopped · 3'],
    [1, 'Stopped · 1'],
    [0, 'Work · Stopped'],
  ])('stop answering %d toasts %s', async (count, text) => {
    const work = profile({ name: 'Work', isRunning: true });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('stop_profile', count);
    await renderApp(bridge);
    await click(rowButton('Work', 'Stop'));
    expect(toastText()).toBe(text);
    expect(toastTone()).toBe('info');
  });

  it('restart toasts and remembers the profile', async () => {
    const work = profile({ name: 'Work', isRunning: true });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('restart_profile', () => launchResult(work, null));
    await renderApp(bridge);
    await click(rowButton('Work', 'Restart'));
    expect(toastText()).toBe('Restarted · Work');
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toMatchObject({ lastLaunchedProfileId: work.id });
  });

  it.each([
    ['Launch', 'Stop', false, true],
    ['Stop', 'Launch', true, false],
    ['Restart', 'Restart', true, true],
  ] as const)('the focus stays in the row: %s leaves it on %s', async (label, focused, before, after) => {
    let work = profile({ name: 'Work', isRunning: before });
    const pending = deferred<null>();
    const bridge = new FakeBridge()
      .on('list_profiles', () => [work])
      .on('launch_profile', () => launchResult(work, null))
      .on('restart_profile', () => pending.promise.then(() => launchResult(work, null)))
      .on('stop_profile', 1);
    await renderApp(bridge);
    const button = rowButton('Work', label);
    button.focus();
    work = { ...work, isRunning: after };
    await click(button);
    if (label === 'Restart') {
      // Meanwhile the pressed button is disabled and the focus may fall to the page.
      expect(rowButton('Work', 'Restart')).toBeDisabled();
      const elsewhere = document.body.appendChild(document.createElement('input'));
      elsewhere.focus();
      elsewhere.remove();
      await act(async () => pending.resolve(null));
      await settle();
    }
    expect(document.activeElement).toBe(rowButton('Work', focused));
  });

  it('a failure shows the back-end text as an error toast', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge().on('list_profiles', [work]).fail('launch_profile', 'could not locate Claude Desktop on this system.');
    await renderApp(bridge);
    await click(rowButton('Work', 'Launch'));
    expect(toastText()).toBe('could not locate Claude Desktop on this system.');
    expect(toastTone()).toBe('error');
    expect(rowButton('Work', 'Launch')).toBeEnabled();
  });
});

// The back-end refuses to touch a profile's data while one of its processes survives the stop
// (or another process works in its folder); the toast then offers the way out.
describe('busy refusals', () => {
  const BUSY = 'Work is still running (process 4242, /usr/bin/codex). Stop it first.';

  it('a busy Clear Login offers Stop in its toast, which stops that profile', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('reset_profile_login', () => {
        throw new BridgeError(BUSY, 'busy', ['Work', '4242', '/usr/bin/codex']);
      })
      .on('stop_profile', 2);
    await renderApp(bridge);
    await click(rowButton('Work', 'Clear Login'));
    await answerConfirm(true);
    // The whole text is the toast's title; the shown text shortens the paths.
    expect(document.querySelector('.toast')?.getAttribute('title')).toBe(BUSY);
    expect(toastTone()).toBe('error');
    const toast = document.querySelector<HTMLElement>('.toast')!;
    bridge.reset();
    await click(within(toast).getByRole('button', { name: 'Stop' }));
    expect(bridge.callsOf('stop_profile').map((c) => c.args)).toEqual([{ id: work.id }]);
    expect(toastText()).toBe('Stopped · 2');
  });

  it.each([
    ['refusing to delete in /: it is the root folder', 'refused'],
    ['Work is still running', null],
  ])('any other failure (%s, code %j) offers nothing', async (text, code) => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('reset_profile_login', () => {
      throw new BridgeError(text, code);
    });
    await renderApp(bridge);
    await click(rowButton('Work', 'Clear Login'));
    await answerConfirm(true);
    expect(document.querySelector('.toast')?.getAttribute('title')).toBe(text);
    expect(document.querySelector('.toast-action')).toBeNull();
  });
});

describe('row icons', () => {
  it('tell every action of a running row apart; Clear Login is no circular arrow like Restart', async () => {
    await renderApp(new FakeBridge().on('list_profiles', [profile({ name: 'Work', isRunning: true })]));
    const icons = [...rowOf('Work').querySelectorAll('.row-actions button svg')].map((svg) => svg.getAttribute('data-icon'));
    expect(new Set(icons).size).toBe(icons.length);
    const clear = rowButton('Work', 'Clear Login').querySelector('svg')?.getAttribute('data-icon');
    expect(['refresh', 'rotate-ccw', 'rotate-cw']).not.toContain(clear);
  });
});

describe('busy keys', () => {
  it('disable the busy profile’s buttons but Data Folder, and leave other profiles alone', async () => {
    const work = profile({ name: 'Work', generatedAppPath: '/w.desktop' });
    const home = profile({ name: 'Home' });
    const pending = deferred<LaunchResult>();
    const bridge = new FakeBridge().on('list_profiles', [work, home]).on('launch_profile', () => pending.promise);
    await renderApp(bridge);
    await click(rowButton('Work', 'Launch'));
    for (const label of ['Launch', 'Clear Login', 'Show Menu Entry', 'Delete']) expect(rowButton('Work', label)).toBeDisabled();
    expect(rowButton('Work', 'Data Folder')).toBeEnabled();
    expect(rowButton('Home', 'Launch')).toBeEnabled();
    await act(async () => pending.resolve(launchResult(work, null)));
    await settle();
    expect(rowButton('Work', 'Launch')).toBeEnabled();
  });

  it('a wrapper being generated disables only that button', async () => {
    const work = profile({ name: 'Work' });
    const pending = deferred<string>();
    const bridge = new FakeBridge().on('list_profiles', [work]).on('generate_wrapper', () => pending.promise);
    await renderApp(bridge);
    await click(rowButton('Work', 'Add to Menu'));
    expect(rowButton('Work', 'Add to Menu')).toBeDisabled();
    expect(rowButton('Work', 'Launch')).toBeEnabled();
    bridge.on('list_profiles', [{ ...work, generatedAppPath: '/w.desktop' }]);
    await act(async () => pending.resolve('/w.desktop'));
    await settle();
    expect(toastText()).toBe('Menu entry created · w.desktop');
    expect(rowButton('Work', 'Show Menu Entry')).toBeEnabled();
  });

  it('the official row’s Enable is disabled while the official app is being launched', async () => {
    const pending = deferred<{ kind: string; appPath: string; version: null }>();
    const bridge = new FakeBridge()
      .on('list_installed_apps', [{ kind: 'claude', appPath: '/opt/Claude/claude', version: null }])
      .on('launch_official', () => pending.promise);
    await renderApp(bridge);
    const enable = screen.getByRole('button', { name: 'Enable' });
    await click(enable);
    expect(enable).toBeDisabled();
    await act(async () => pending.resolve({ kind: 'claude', appPath: '/opt/Claude/claude', version: null }));
    await settle();
    expect(enable).toBeEnabled();
    expect(toastText()).toBe('Launched · Claude Desktop');
    expect(bridge.callsOf('launch_official')[0]?.args).toEqual({ kind: 'claude' });
  });
});

describe('confirmation prompts', () => {
  it.each([
    ['Clear Login', 'reset_profile_login', "Clear this profile's login data?", 'This stops the app', 'Cancel'],
    ['Delete', 'delete_profile', 'Delete profile?', 'Removing a profile deletes', 'Cancel'],
    ['Clear Login', 'reset_profile_login', "Clear this profile's login data?", 'This stops the app', 'Escape'],
    ['Delete', 'delete_profile', 'Delete profile?', 'Removing a profile deletes', 'Escape'],
  ] as const)(
    '%s asks in the page’s own dialog; %s there sends nothing; the row is busy meanwhile',
    async (label, cmd, title, message, how) => {
      const work = profile({ name: 'Work' });
      const bridge = new FakeBridge().on('list_profiles', [work]);
      await renderApp(bridge);
      const nativeConfirm = vi.spyOn(window, 'confirm');
      bridge.reset();
      await click(rowButton('Work', label));
      const question = screen.getByRole('dialog', { name: title });
      expect(question).toHaveTextContent(message);
      // Cancel is the default; the action is drawn as the dangerous one and named as the row's button.
      const cancel = within(question).getByRole('button', { name: 'Cancel' });
      expect(cancel).toHaveFocus();
      expect(within(question).getByRole('button', { name: label })).toHaveClass('btn-danger');
      expect(rowButton('Work', 'Launch')).toBeDisabled();
      if (how === 'Cancel') await click(cancel);
      else await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
      await settle();
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(nativeConfirm).not.toHaveBeenCalled();
      expect(bridge.callsOf(cmd)).toHaveLength(0);
      expect(bridge.calls).toHaveLength(0);
      expect(toastText()).toBeNull();
      expect(rowButton('Work', 'Launch')).toBeEnabled();
    },
  );

  it('Escape in a question asked over the edit dialog closes the question only', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('list_login_backups', [{ path: '/b/work-20250307-094105', createdAt: '2025-03-07T09:41:05Z', size: 10, sizeDisplay: '10 B' }]);
    await renderApp(bridge);
    await click(within(rowOf('Work')).getByRole('button', { name: /Work/ }));
    await click(within(screen.getByRole('dialog', { name: 'Edit Profile' })).getByRole('button', { name: 'Delete' }));
    expect(screen.getByRole('dialog', { name: 'Delete this login backup?' })).toBeInTheDocument();
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    await settle();
    expect(screen.queryByRole('dialog', { name: 'Delete this login backup?' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Edit Profile' })).toBeInTheDocument();
    expect(bridge.callsOf('delete_login_backup')).toHaveLength(0);
  });

  it.each([
    ['/b/work-20250307-094105', `Saved · login backup of ${backupDate(new Date(2025, 2, 7, 9, 41, 5).toISOString(), 'en')}`],
    ['/b/work-no-stamp', 'Saved · work-no-stamp'],
    [null, 'Saved · Work'],
  ])('a confirmed login reset with backup %j toasts %s', async (backupPath, text) => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('reset_profile_login', { profile: work, backupPath });
    await renderApp(bridge);
    await click(rowButton('Work', 'Clear Login'));
    await answerConfirm(true);
    expect(toastText()).toBe(text);
  });

  it('a confirmed delete never asks to wipe data', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('delete_profile', null);
    await renderApp(bridge);
    await click(rowButton('Work', 'Delete'));
    await answerConfirm(true);
    expect(bridge.callsOf('delete_profile')[0]?.args).toEqual({ id: work.id, wipeData: false });
    expect(toastText()).toBe('Deleted · Work');
    expect(toastTone()).toBe('info');
  });
});

describe('Data Folder', () => {
  const missing = () => {
    throw new BridgeError('no such file or folder: /gone', 'not-found');
  };

  it.each([
    [true, ['reveal_path', 'create_data_dir', 'reveal_path'], 'Folder created · gone'],
    [false, ['reveal_path'], null],
  ])('a missing folder is said so and created only when asked (%s)', async (yes, cmds, toast) => {
    const work = profile({ name: 'Work', dataDir: '/gone' });
    let gone = true;
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('reveal_path', () => (gone ? missing() : null))
      .on('create_data_dir', () => {
        gone = false;
        return null;
      });
    await renderApp(bridge);
    bridge.reset();
    await click(rowButton('Work', 'Data Folder'));
    const question = screen.getByRole('dialog', { name: 'This data folder is missing' });
    expect(question).toHaveTextContent('/gone');
    expect(toastText()).toBeNull();
    await answerConfirm(yes);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(cmds);
    if (yes) expect(bridge.callsOf('create_data_dir')[0]?.args).toEqual({ id: work.id });
    expect(toastText()).toBe(toast);
  });

  it('another failure is an error toast, with no question', async () => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]).fail('reveal_path', 'invalid args `path`');
    await renderApp(bridge);
    await click(rowButton('Work', 'Data Folder'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastText()).toBe('invalid args `path`');
  });
});

describe('drag and drop', () => {
  const make = () => ['A', 'B', 'C', 'D'].map((name) => profile({ name, id: `id-${name}` }));

  async function drag(from: string, to: string) {
    await act(async () => {
      fireEvent.dragStart(rowOf(from));
      fireEvent.dragOver(rowOf(to));
    });
    expect(rowOf(to)).toHaveClass('is-drop');
    await act(async () => {
      fireEvent.drop(rowOf(to));
    });
    await settle();
  }

  it.each([
    ['A', 'C', ['B', 'C', 'A', 'D']],
    ['D', 'B', ['A', 'D', 'B', 'C']],
  ])('%s dropped on %s saves %j', async (from, to, order) => {
    const list = make();
    const bridge = new FakeBridge()
      .on('list_profiles', () => list)
      .on('reorder_profiles', (args) => {
        list.sort((x, y) => args.orderedIds.indexOf(x.id) - args.orderedIds.indexOf(y.id));
        return null;
      });
    await renderApp(bridge);
    await drag(from, to);
    expect(bridge.callsOf('reorder_profiles')[0]?.args).toEqual({ kind: 'claude', orderedIds: order.map((n) => `id-${n}`) });
    expect(shownNames()).toEqual(order);
    expect(document.querySelector('.is-drop')).toBeNull();
  });

  it('dropping on itself or on the official row does nothing', async () => {
    const bridge = new FakeBridge().on('list_profiles', make());
    await renderApp(bridge);
    await act(async () => {
      fireEvent.dragStart(rowOf('B'));
      fireEvent.dragOver(rowOf('B'));
      fireEvent.drop(rowOf('B'));
      fireEvent.dragStart(rowOf('B'));
      fireEvent.drop(document.querySelector('.official-row')!);
      fireEvent.dragEnd(rowOf('B'));
    });
    await settle();
    expect(bridge.callsOf('reorder_profiles')).toHaveLength(0);
    expect(shownNames()).toEqual(['A', 'B', 'C', 'D']);
  });

  it('a failed reorder keeps the dropped order until the kind is switched', async () => {
    const bridge = new FakeBridge().on('list_profiles', make()).fail('reorder_profiles', 'io error: read-only file system');
    await renderApp(bridge);
    await drag('D', 'B');
    expect(toastText()).toBe('io error: read-only file system');
    expect(shownNames()).toEqual(['A', 'D', 'B', 'C']);
    await click(within(document.querySelector<HTMLElement>('.tools')!).getByRole('button', { name: 'Refresh' }));
    expect(shownNames()).toEqual(['A', 'D', 'B', 'C']);
    const switcher = screen.getByRole('group', { name: 'App switcher' });
    await click(within(switcher).getByRole('button', { name: 'Codex' }));
    await click(within(switcher).getByRole('button', { name: 'Claude Desktop' }));
    expect(shownNames()).toEqual(['A', 'B', 'C', 'D']);
  });
});

describe('official application row', () => {
  it.each([
    ['codex-cli', 'Codex CLI', ['Install', 'copy install command', 'open download page'], 'Official app not found'],
    ['codex', 'Codex', ['Enable', 'open download page'], 'Official app not found'],
  ])('%s not installed', async (kind, name, buttons, badge) => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    await click(within(screen.getByRole('group', { name: 'App switcher' })).getByRole('button', { name }));
    const row = document.querySelector<HTMLElement>('.official-row')!;
    const labels = within(row)
      .getAllByRole('button')
      .map((b) => b.getAttribute('aria-label') ?? b.textContent);
    expect(labels).toEqual(['Refresh', ...buttons]);
    expect(row).toHaveTextContent(badge);
    if (kind === 'codex') expect(within(row).getByRole('button', { name: 'Enable' })).toBeDisabled();
    else expect(row.querySelector('code')).toHaveTextContent('npm install -g @openai/codex');
    await click(within(row).getByRole('button', { name: 'open download page' }));
    expect(bridge.callsOf('open_external')[0]?.args.url).toBe(linuxShellState().apps.find((a) => a.kind === kind)?.downloadUrl);
  });

  it('an installed kind shows its version and an enabled Enable', async () => {
    const bridge = new FakeBridge().on('list_installed_apps', [{ kind: 'claude', appPath: '/opt/Claude/claude', version: '1.2.3' }]);
    await renderApp(bridge);
    const row = document.querySelector<HTMLElement>('.official-row')!;
    expect(row).toHaveTextContent('Installed · 1.2.3');
    expect(row).toHaveTextContent('/opt/Claude/claude');
    expect(within(row).getByRole('button', { name: 'Enable' })).toBeEnabled();
    expect(within(row).queryByRole('button', { name: 'open download page' })).toBeNull();
  });

  it('copies the install command, and reports a failed copy', async () => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    await click(within(screen.getByRole('group', { name: 'App switcher' })).getByRole('button', { name: 'Claude Code CLI' }));
    await click(screen.getByRole('button', { name: 'copy install command' }));
    expect(bridge.callsOf('copy_text')[0]?.args).toEqual({ text: 'npm install -g @anthropic-ai/claude-code' });
    bridge.fail('copy_text', 'clipboard unavailable');
    await click(screen.getByRole('button', { name: 'copy install command' }));
    expect(toastText()).toBe('clipboard unavailable');
  });
});

describe('placeholder and fallback', () => {
  it('shows the placeholder for a kind without profiles', async () => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]);
    await renderApp(bridge);
    await click(within(screen.getByRole('group', { name: 'App switcher' })).getByRole('button', { name: 'Codex' }));
    const empty = document.querySelector<HTMLElement>('.empty-row')!;
    expect(empty).toHaveTextContent('No profiles yet · Codex');
    await click(within(empty).getByRole('button', { name: 'Create your first profile' }));
    expect(dialogs()[0]).toHaveAccessibleName('New Profile · Codex');
  });

  it('keeps the four fallback kinds and wrapper controls when the shell state fails', async () => {
    const bridge = new FakeBridge().fail('get_shell_state', 'boom');
    await renderApp(bridge);
    const switcher = screen.getByRole('group', { name: 'App switcher' });
    expect(
      within(switcher)
        .getAllByRole('button')
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Claude Desktop', 'Claude Code CLI', 'Codex', 'Codex CLI']);
    // The test's web view does not say Windows: the page words it for Linux.
    expect(screen.getByRole('button', { name: 'Show Menu Entries' })).toBeInTheDocument();
    expect(toastText()).toBeNull();
  });

  it('hides every wrapper control without wrapper support', async () => {
    const bridge = new FakeBridge().on('get_shell_state', linuxShellState(false)).on('list_profiles', [profile({ name: 'Work' })]);
    await renderApp(bridge);
    expect(screen.queryByRole('button', { name: 'Reveal Wrappers' })).toBeNull();
    expect(within(rowOf('Work')).queryByRole('button', { name: 'Generate App' })).toBeNull();
  });

  it('stays usable with odd names and odd answers', async () => {
    const names = ['ملف العمل', '🦊 fox', 'x'.repeat(300), 'ärger'];
    const bridge = new FakeBridge()
      .on('list_profiles', [
        ...names.map((name) => profile({ name, color: 'teal' })),
        { id: 'p9', appKind: 'mystery', name: 'M' } as Profile,
      ])
      .on('list_installed_apps', [{ kind: 'claude', appPath: '/x', version: null }, null as never]);
    await renderApp(bridge);
    expect(shownNames()).toEqual(names);
    const avatars = [...document.querySelectorAll('.profile-row .avatar')].map((a) => a.textContent);
    expect(avatars).toEqual(['م', '🦊', 'X', 'Ä']);
    expect(document.querySelector('.official-row')).toHaveTextContent('Installed');
  });
});
