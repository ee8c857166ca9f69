import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { deferred, FakeBridge, linuxShellState } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { dialogs, rowOf, toastText, toastTone } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import { BridgeError } from '../lib/bridge';
import type { DataSize, HistoryEntry, Profile } from '../lib/wire';

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

async function type(el: HTMLElement, value: string) {
  await act(async () => {
    fireEvent.change(el, { target: { value } });
  });
}

async function escape() {
  await act(async () => {
    fireEvent.keyDown(window, { key: 'Escape' });
  });
  await settle();
}

function dialog(name: string | RegExp): HTMLElement {
  return screen.getByRole('dialog', { name });
}

const size = (purgeable: number): DataSize => ({
  total: 13 * 1048576,
  purgeable,
  totalDisplay: '13.0 MiB',
  purgeableDisplay: purgeable ? '10.0 MiB' : '0 B',
});

describe('create dialog', () => {
  it('sends the trimmed name, colour and import flag, then toasts and closes', async () => {
    const bridge = new FakeBridge().on('create_profile', (a) => profile({ name: a.args.name }));
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    const d = dialog('New Profile · Claude Desktop');
    const create = within(d).getByRole('button', { name: 'Create' });
    const input = within(d).getByPlaceholderText('Work, Personal, Client');
    expect(input).toHaveFocus();
    expect(create).toBeDisabled();
    await type(input, '   ');
    expect(create).toBeDisabled();
    await type(input, '  Work  ');
    await click(within(d).getByRole('button', { name: 'green' }));
    await click(within(d).getByRole('checkbox'));
    await click(create);
    expect(bridge.callsOf('create_profile')[0]?.args).toEqual({
      args: { appKind: 'claude', name: 'Work', color: 'green', importDefaultData: true },
    });
    expect(toastText()).toBe('Created · Work');
    expect(dialogs()).toHaveLength(0);
  });

  it('stays open with what was typed when the back-end refuses', async () => {
    const bridge = new FakeBridge().fail('create_profile', "a profile named 'Work' already exists");
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    const input = within(dialog(/New Profile/)).getByRole('textbox');
    await type(input, 'Work');
    await act(async () => {
      fireEvent.submit(input.closest('form')!);
    });
    await settle();
    expect(toastText()).toBe("a profile named 'Work' already exists");
    expect(input).toHaveValue('Work');
  });

  // A console tool finds its profile through its variable, a desktop app through the switch.
  it.each([
    ['Codex CLI', 'Profiles/codex-cli/<id> · CODEX_HOME'],
    ['Claude Code CLI', 'Profiles/claude-cli/<id> · CLAUDE_CONFIG_DIR'],
    ['Claude Desktop', 'Profiles/claude/<id> · --user-data-dir'],
  ])('shows the storage hint for %s', async (kind, hint) => {
    await renderApp();
    await click(screen.getByRole('button', { name: kind }));
    await click(screen.getByRole('button', { name: 'New' }));
    expect(dialog(/New Profile/).querySelector('.hint-code')).toHaveTextContent(hint);
  });
});

describe('edit dialog', () => {
  async function openEdit(p: Profile, bridge = new FakeBridge().on('profile_data_size', size(10 * 1048576))) {
    bridge.on('list_profiles', [p]);
    await renderApp(bridge);
    await click(within(rowOf(p.name)).getByRole('button', { name: new RegExp(p.name) }));
    return { bridge, d: dialog('Edit Profile') };
  }

  it('is dirty only while the trimmed name or colour differs', async () => {
    const { d } = await openEdit(profile({ name: 'Work', color: 'blue' }));
    const save = within(d).getByRole('button', { name: 'Save' });
    const input = within(d).getByRole('textbox');
    expect(save).toBeDisabled();
    await type(input, 'Work2');
    expect(save).toBeEnabled();
    await type(input, '  Work ');
    expect(save).toBeDisabled();
    await type(input, '   ');
    expect(save).toBeDisabled();
    await click(within(d).getByRole('button', { name: 'orange' }));
    expect(save).toBeDisabled();
    await type(input, 'Work');
    expect(save).toBeEnabled();
    await click(within(d).getByRole('button', { name: 'blue' }));
    expect(save).toBeDisabled();
  });

  it.each([
    ['colour only', { name: 'Work', color: 'gray', generatedAppPath: '/w.desktop' }, ['update_profile_color'], 'Saved', 'success'],
    ['name without wrapper', { name: 'Job', color: 'blue', generatedAppPath: null }, ['rename_profile'], 'Saved', 'success'],
    [
      'name with wrapper',
      { name: 'Job', color: 'blue', generatedAppPath: '/w.desktop' },
      ['rename_profile'],
      'The menu entry was removed after the rename; it is written again at the next launch.',
      'info',
    ],
    ['both', { name: 'Job', color: 'green', generatedAppPath: null }, ['rename_profile', 'update_profile_color'], 'Saved', 'success'],
  ] as const)('saving %s', async (_label, edit, cmds, text, tone) => {
    const p = profile({ name: 'Work', color: 'blue', generatedAppPath: edit.generatedAppPath });
    const { bridge, d } = await openEdit(p);
    await type(within(d).getByRole('textbox'), edit.name);
    if (edit.color !== 'blue') await click(within(d).getByRole('button', { name: edit.color }));
    bridge.reset();
    await click(within(d).getByRole('button', { name: 'Save' }));
    expect(bridge.calls.filter((c) => c.cmd !== 'list_profiles').map((c) => c.cmd)).toEqual(cmds);
    expect(toastText()).toBe(text);
    expect(toastTone()).toBe(tone);
    expect(dialogs()).toHaveLength(0);
  });

  it('says the wrapper was written again when the rename wrote one under the new name', async () => {
    const p = profile({ name: 'Work', generatedAppPath: '/w/Claude - Work.desktop' });
    const bridge = new FakeBridge()
      .on('profile_data_size', size(0))
      .on('rename_profile', (a) => ({ ...p, name: a.name, generatedAppPath: `/w/Claude - ${a.name}.desktop` }));
    const { d } = await openEdit(p, bridge);
    await type(within(d).getByRole('textbox'), 'Job');
    await click(within(d).getByRole('button', { name: 'Save' }));
    expect(toastText()).toBe('The menu entry was written again under the new name.');
    expect(toastTone()).toBe('info');
  });

  it('keeps a rename that succeeded before a failed colour change, and stays open', async () => {
    const bridge = new FakeBridge().fail('update_profile_color', 'io error: disk full');
    const { d } = await openEdit(profile({ name: 'Work' }), bridge);
    await type(within(d).getByRole('textbox'), 'Job');
    await click(within(d).getByRole('button', { name: 'purple' }));
    await click(within(d).getByRole('button', { name: 'Save' }));
    expect(bridge.callsOf('rename_profile')).toHaveLength(1);
    expect(toastText()).toBe('io error: disk full');
    expect(dialogs()).toHaveLength(1);
  });

  it('shows the sizes, loading marks and purges', async () => {
    const pending = deferred<DataSize>();
    const bridge = new FakeBridge()
      .on('profile_data_size', () => pending.promise)
      .on('purge_profile_cache', { bytesFreed: 1, profileName: 'Work' });
    const { d } = await openEdit(profile({ name: 'Work' }), bridge);
    expect(within(d).getByTestId('size-total')).toHaveTextContent('…');
    const purge = within(d).getByRole('button', { name: 'Purge cache' });
    expect(purge).toBeDisabled();
    await act(async () => pending.resolve(size(10 * 1048576)));
    await settle();
    expect(within(d).getByTestId('size-total')).toHaveTextContent('13.0 MiB');
    expect(within(d).getByTestId('size-purgeable')).toHaveTextContent('10.0 MiB');
    expect(within(d).queryByTestId('purge-nothing')).toBeNull();
    bridge.on('profile_data_size', size(0));
    await click(purge);
    expect(toastText()).toBe('Purged · Work');
    expect(within(d).getByTestId('size-purgeable')).toHaveTextContent('0 B');
    expect(within(d).getByRole('button', { name: 'Purge cache' })).toBeDisabled();
    // Nothing left that the app rebuilds by itself: said rather than offered.
    expect(within(d).getByTestId('purge-nothing')).toHaveTextContent(
      'Nothing to purge: this profile holds nothing that its app rebuilds by itself.',
    );
  });

  it('a purge refused as busy offers Stop for the profile', async () => {
    const text = 'Work is still running (process 7, /usr/bin/tail). Stop it first.';
    const bridge = new FakeBridge()
      .on('profile_data_size', size(5))
      .on('purge_profile_cache', () => {
        throw new BridgeError(text, 'busy', ['Work', '7', '/usr/bin/tail']);
      })
      .on('stop_profile', 0);
    const p = profile({ name: 'Work' });
    const { d } = await openEdit(p, bridge);
    await click(within(d).getByRole('button', { name: 'Purge cache' }));
    expect(document.querySelector('.toast')?.getAttribute('title')).toBe(text);
    await click(within(document.querySelector<HTMLElement>('.toast')!).getByRole('button', { name: 'Stop' }));
    expect(bridge.callsOf('stop_profile').map((c) => c.args)).toEqual([{ id: p.id }]);
    expect(toastText()).toBe('Work · Stopped');
  });

  it.each([
    ['a running profile', { isRunning: true }, size(5), "Stop the profile first — can't purge a running profile's cache."],
    ['nothing reclaimable', {}, size(0), null],
  ])('cannot purge %s', async (_l, extra, s, tooltip) => {
    const bridge = new FakeBridge().on('profile_data_size', s);
    const { d } = await openEdit(profile({ name: 'Work', ...extra }), bridge);
    const purge = within(d).getByRole('button', { name: 'Purge cache' });
    expect(purge).toBeDisabled();
    if (tooltip) expect(purge).toHaveAttribute('title', tooltip);
  });

  it('a failed size shows dashes and an error toast', async () => {
    const bridge = new FakeBridge().fail('profile_data_size', 'profile not found');
    const { d } = await openEdit(profile({ name: 'Work' }), bridge);
    expect(within(d).getByTestId('size-total')).toHaveTextContent('—');
    expect(toastText()).toBe('profile not found');
  });

  it('shows the wrapper notice only with wrapper support', async () => {
    const { d } = await openEdit(profile({ name: 'Work' }));
    expect(d).toHaveTextContent("Create or repair the profiles' entries in the application menu (.desktop launchers).");
  });
});

describe('Escape', () => {
  it.each([
    ['create', async () => click(screen.getByRole('button', { name: 'New' }))],
    ['edit', async () => click(within(rowOf('Work')).getByRole('button', { name: /Work/ }))],
    ['settings', async () => click(screen.getByRole('button', { name: 'Settings' }))],
    ['diagnostics', async () => click(screen.getByRole('button', { name: 'Open Diagnostics' }))],
    ['history', async () => click(screen.getByRole('button', { name: 'History' }))],
  ])('closes the %s dialog, as does the backdrop', async (_name, open) => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]);
    await renderApp(bridge);
    await open();
    expect(dialogs()).toHaveLength(1);
    await escape();
    expect(dialogs()).toHaveLength(0);
    await open();
    const scrim = screen.getByTestId('scrim');
    await click(dialogs()[0]!);
    expect(dialogs()).toHaveLength(1);
    await act(async () => {
      fireEvent.mouseDown(scrim);
      fireEvent.click(scrim);
    });
    expect(dialogs()).toHaveLength(0);
  });

  it('closes settings and the update dialog together, but not an update dialog that downloads', async () => {
    const download = deferred<null>();
    const bridge = new FakeBridge()
      .on('check_for_update', { version: '1.2.0', currentVersion: '1.1.5', body: '', date: null })
      .on('install_update', () => download.promise);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'Settings' }));
    await click(within(dialog('Settings')).getByRole('button', { name: 'Check for updates' }));
    expect(dialogs().map((d) => d.getAttribute('aria-label'))).toEqual(['Settings', 'Update available · v1.2.0']);
    await escape();
    expect(dialogs()).toHaveLength(0);

    await click(screen.getByRole('button', { name: 'Settings' }));
    await click(within(dialog('Settings')).getByRole('button', { name: 'Check for updates' }));
    await click(within(dialog(/Update available/)).getByRole('button', { name: 'Download and install' }));
    await escape();
    expect(dialogs().map((d) => d.getAttribute('aria-label'))).toEqual(['Update available · v1.2.0']);
    const u = dialog(/Update available/);
    for (const later of within(u).getAllByRole('button', { name: 'Later' })) expect(later).toBeDisabled();
    expect(u.querySelector('.dialog-footer .btn-primary')).toHaveTextContent('Checking for updates…');
    expect(u.querySelector('.dialog-footer .btn-primary')).toBeDisabled();
  });
});

describe('first-run tour', () => {
  it.each([
    ['a new user without profiles', false, [], true],
    ['a returning user without profiles', true, [], false],
    ['a returning user with profiles', true, [profile()], false],
    ['a new user with profiles', false, [profile()], false],
  ])('%s: open %s', async (_l, firstRunCompleted, profiles, open) => {
    const bridge = new FakeBridge()
      .on('get_preferences', {
        theme: 'system',
        autoGenerateWrappers: true,
        language: 'en',
        firstRunCompleted,
        globalShortcutsEnabled: true,
        lastLaunchedProfileId: null,
        autoPurgeCacheOnStop: false,
        profileCommandsEnabled: false,
        startAtLogin: false,
      })
      .on('list_profiles', profiles);
    await renderApp(bridge);
    expect(screen.queryByRole('dialog', { name: 'Welcome to Velmora' }) !== null).toBe(open);
  });

  it('waits for the preferences, walks three steps and completes', async () => {
    const prefs = deferred<never>();
    const bridge = new FakeBridge().on('get_preferences', () => prefs.promise);
    await renderApp(bridge);
    expect(dialogs()).toHaveLength(0);
    await act(async () => prefs.reject(new Error('unreadable')));
    await settle();
    const tour = dialog('Welcome to Velmora');
    expect(within(tour).queryByRole('button', { name: 'Back' })).toBeNull();
    expect(tour).toHaveTextContent('Pick an app');
    expect(within(tour).getByRole('button', { name: 'Next' })).toHaveFocus();
    await click(within(tour).getByRole('button', { name: 'Next' }));
    expect(tour).toHaveTextContent('Create a profile');
    expect(within(tour).getByRole('button', { name: 'Next' })).toHaveFocus();
    await click(within(tour).getByRole('button', { name: 'Next' }));
    expect(tour).toHaveTextContent("Add a profile to your desktop's application menu, so that it starts like any other app.");
    await click(within(tour).getByRole('button', { name: 'Back' }));
    await click(within(tour).getByRole('button', { name: 'Next' }));
    await click(within(tour).getByRole('button', { name: 'Get started' }));
    expect(dialogs()).toHaveLength(0);
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toMatchObject({ firstRunCompleted: true });
  });

  it.each(['Skip', 'Escape'])('%s completes the tour', async (how) => {
    const bridge = new FakeBridge().on('get_preferences', {
      theme: 'system',
      autoGenerateWrappers: true,
      language: 'en',
      firstRunCompleted: false,
      globalShortcutsEnabled: true,
      lastLaunchedProfileId: null,
      autoPurgeCacheOnStop: false,
      profileCommandsEnabled: false,
      startAtLogin: false,
    });
    await renderApp(bridge);
    if (how === 'Skip') await click(within(dialog('Welcome to Velmora')).getByRole('button', { name: 'Skip' }));
    else await escape();
    expect(dialogs()).toHaveLength(0);
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toMatchObject({ firstRunCompleted: true });
  });
});

describe('history and diagnostics', () => {
  const entries: HistoryEntry[] = [
    { at: 'not a time', kind: 'deleted', profileName: null, message: 'deleted' },
    { at: '2025-03-07T09:41:05.123456700Z', kind: 'launched', profileName: 'Work', message: 'launched directly' },
    { at: '2025-03-07T09:41:05Z', kind: 'brand-new-kind', message: '<b>not html</b>' },
  ];

  it('lists entries with their labels, tints and raw texts, and clears', async () => {
    const bridge = new FakeBridge().on('list_history', entries).on('clear_history', null);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'History' }));
    const d = dialog('Operation history');
    const items = d.querySelectorAll('.history-item');
    expect(items).toHaveLength(3);
    expect(items[0]).toHaveClass('history-deleted');
    expect(items[0]).toHaveTextContent('not a time');
    expect(items[0]?.querySelector('.history-chip')).toHaveTextContent('Delete');
    expect(items[0]?.querySelector('.history-name')).toBeNull();
    expect(items[1]?.querySelector('.history-chip')).toHaveTextContent('Launch');
    expect(items[2]?.querySelector('.history-chip')).toHaveTextContent('');
    expect(items[2]?.querySelector('b')).toBeNull();
    expect(items[2]).toHaveTextContent('<b>not html</b>');
    await click(within(d).getByRole('button', { name: 'Clear' }));
    expect(d).toHaveTextContent('No operations yet');
    expect(within(d).queryByRole('button', { name: 'Clear' })).toBeNull();
    expect(toastText()).toBe('Done');
  });

  it('shows a path in a message by its last part, the whole message on hover', async () => {
    const path = '/home/ada/.config/Velmora/Profile Backups/claude/work-20250307-094105';
    const bridge = new FakeBridge().on('list_history', [
      { at: '2025-03-07T09:41:05Z', kind: 'loginreset', profileName: 'Work', message: `backed up to ${path}` },
    ]);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'History' }));
    const message = dialog('Operation history').querySelector('.history-message')!;
    expect(message).toHaveTextContent(/^backed up to work-20250307-094105$/);
    expect(message).toHaveAttribute('title', `backed up to ${path}`);
  });

  it('a failed first load leaves "…" with an error toast', async () => {
    const bridge = new FakeBridge().fail('list_history', 'boom');
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'History' }));
    expect(dialog('Operation history').querySelector('.dialog-body')).toHaveTextContent(/^…$/);
    expect(toastText()).toBe('boom');
  });

  it('diagnostics lists the four kinds whatever the shell state says', async () => {
    const shell = linuxShellState();
    shell.apps = shell.apps.slice(0, 1);
    const bridge = new FakeBridge().on('get_shell_state', shell).on('diagnostics', {
      metadata: {
        version: '1.1.5',
        platform: 'linux',
        appSupportRoot: '/a',
        profilesConfig: '/a/profiles.json',
        profilesRoot: '/a/Profiles',
        wrappersRoot: '/w',
        backupsRoot: '/a/Profile Backups',
        profileCount: 0,
        runningCount: 0,
      },
      installedApps: [{ kind: 'codex', appPath: '/opt/Codex/codex', version: null }],
      runningInstances: [],
    });
    await renderApp(bridge);
    expect(within(screen.getByRole('group', { name: 'App switcher' })).getAllByRole('button')).toHaveLength(1);
    await click(screen.getByRole('button', { name: 'Open Diagnostics' }));
    const d = dialog('Basic Diagnostics');
    const rows = [...d.querySelectorAll('.section')[0]!.querySelectorAll('.diag-item')].map((e) => e.textContent?.trim());
    expect(rows).toEqual(['Claude DesktopMissing', 'Claude Code (CLI)Missing', 'Codex?/opt/Codex/codex', 'Codex CLIMissing']);
    expect(d).toHaveTextContent('No running profiles');
    expect(d).toHaveTextContent('/a/Profile Backups');
    // Nothing unowned: no such section.
    expect(d).not.toHaveTextContent('Folders no profile owns');
  });

  it('diagnostics reports folders under Profiles that no profile owns', async () => {
    const bridge = new FakeBridge().on('diagnostics', {
      metadata: {
        version: '1.1.5',
        platform: 'linux',
        appSupportRoot: '/a',
        profilesConfig: '/a/profiles.json',
        profilesRoot: '/a/Profiles',
        wrappersRoot: '/w',
        backupsRoot: '/a/Profile Backups',
        profileCount: 0,
        runningCount: 0,
      },
      installedApps: [],
      runningInstances: [],
      unownedFolders: ['/a/Profiles/claude-cli/0f0e', 7 as never],
    });
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'Open Diagnostics' }));
    const d = dialog('Basic Diagnostics');
    expect(d).toHaveTextContent('Folders no profile owns');
    expect(d).toHaveTextContent('/a/Profiles/claude-cli/0f0e');
  });

  it('diagnostics names variables that override logins and an account-wide link handler', async () => {
    const report = (extra: object) => ({
      metadata: {
        version: '1.1.5',
        platform: 'linux',
        appSupportRoot: '/a',
        profilesConfig: '/a/profiles.json',
        profilesRoot: '/a/Profiles',
        wrappersRoot: '/w',
        backupsRoot: '/a/Profile Backups',
        profileCount: 0,
        runningCount: 0,
      },
      installedApps: [],
      runningInstances: [],
      ...extra,
    });
    const handler = '/home/ada/.local/share/applications/claude-code-url-handler.desktop';
    const bridge = new FakeBridge().on(
      'diagnostics',
      report({
        loginOverrides: [{ appKind: 'codex-cli', variable: 'OPENAI_API_KEY' }, { appKind: 'claude-cli' }],
        accountUrlHandlers: [{ appKind: 'claude-cli', path: handler }],
      }) as never,
    );
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'Open Diagnostics' }));
    const d = dialog('Basic Diagnostics');
    const section = (title: string) => within(d).getByRole('heading', { name: title }).closest('section')!;
    expect(section('Variables that override logins')).toHaveTextContent('OPENAI_API_KEYoverrides the login of every Codex CLI profile');
    expect(section('Variables that override logins').querySelectorAll('.diag-item')).toHaveLength(1);
    expect(section('Link handler for the whole account')).toHaveTextContent('its links open your default setup');
    expect(section('Link handler for the whole account')).toHaveTextContent(handler);
  });
});

describe('odd answers from the back-end', () => {
  it('dialogs stay usable with wrongly shaped records', async () => {
    const bridge = new FakeBridge()
      .on('list_history', [
        null,
        5,
        { at: { x: 1 }, kind: 7, profileName: { evil: true }, message: ['a'] },
        { at: '2025-03-07T09:41:05Z', kind: 'stopped', profileName: 'W', message: 'stopped 1 process(es)' },
      ] as never)
      .on('diagnostics', { metadata: null, installedApps: 'nope', runningInstances: [{ pid: { a: 1 }, dataDir: null }] } as never)
      .on('app_metadata', { version: { v: 1 }, platform: 'linux', profileCount: 'x' } as never);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'History' }));
    const h = dialog('Operation history');
    expect(h.querySelectorAll('.history-item')).toHaveLength(2);
    expect(h).toHaveTextContent('stopped 1 process(es)');
    await escape();
    await click(screen.getByRole('button', { name: 'Open Diagnostics' }));
    expect(dialog('Basic Diagnostics')).toHaveTextContent('PID');
    await escape();
    await click(screen.getByRole('button', { name: 'Settings' }));
    expect(dialog('Settings')).toHaveTextContent('Storage Location · v · linux');
    expect(toastTone()).not.toBe('error');
  });
});
