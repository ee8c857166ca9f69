import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { dialogs, rowButton, toastText, toastTone } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import { DEFAULT_PREFERENCES, type AppMetadata, type LaunchResult, type Preferences, type UpdateInfo } from '../lib/wire';
import { BridgeError } from '../lib/bridge';

async function click(el: HTMLElement) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

const prefs = (over: Partial<Preferences> = {}): Preferences => ({
  ...DEFAULT_PREFERENCES,
  language: 'en',
  firstRunCompleted: true,
  ...over,
});

const meta: AppMetadata = {
  version: '1.1.5',
  platform: 'linux',
  appSupportRoot: '/a',
  profilesConfig: '/a/profiles.json',
  profilesRoot: '/a/Profiles',
  wrappersRoot: '/w',
  backupsRoot: '/a/Profile Backups',
  profileCount: 2,
  runningCount: 1,
};

function settings() {
  return screen.getByRole('dialog', { name: /Settings|设置|設定/ });
}

async function openSettings() {
  await click(screen.getByRole('button', { name: 'Settings' }));
  return settings();
}

function statusLine(): string | null {
  return screen.queryByTestId('update-status')?.textContent ?? null;
}

describe('update flow', () => {
  afterEach(() => vi.useRealTimers());
  const release: UpdateInfo = { version: '1.2.0', currentVersion: '1.1.5', body: 'Fixes:\n- a\n- b', date: null };

  it('checks silently once, 3 s after start; a failure shows only in the status line', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().fail('check_for_update', 'network unreachable');
    await renderApp(bridge);
    expect(bridge.callsOf('check_for_update')).toHaveLength(0);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    await settle();
    expect(bridge.callsOf('check_for_update')).toHaveLength(1);
    expect(toastText()).toBeNull();
    await openSettings();
    expect(statusLine()).toBe('Update check failed: network unreachable');
    vi.useRealTimers();
    await click(within(settings()).getByRole('button', { name: 'Check for updates' }));
    expect(toastText()).toBe('Update check failed: network unreachable');
    expect(toastTone()).toBe('error');
    expect(dialogs()).toHaveLength(1);
  });

  it.each([
    ['zh', '检查更新失败：无法连接更新服务器：无法解析其名称。请检查网络连接。'],
    [
      'ja',
      'アップデートの確認に失敗しました：アップデートサーバーに接続できませんでした: 名前を解決できません。ネットワーク接続を確認してください。',
    ],
  ] as const)('a failed check reads wholly in %s, with the language’s own colon', async (language, text) => {
    const bridge = new FakeBridge()
      .on('get_preferences', { ...DEFAULT_PREFERENCES, language, firstRunCompleted: true })
      .on('check_for_update', () => {
        throw new BridgeError('could not reach the update server: Could not resolve host: x', 'update-unreachable', ['dns']);
      });
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: language === 'zh' ? '设置' : '設定' }));
    await click(within(settings()).getByRole('button', { name: language === 'zh' ? '检查更新' : 'アップデートを確認' }));
    expect(toastText()).toBe(text);
  });

  it('says it is checking while the silent check runs, and gives up after 10 s with the reason', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().on('check_for_update', () => new Promise<null>(() => undefined));
    await renderApp(bridge);
    await openSettings();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    const waiting = within(settings()).getByRole('button', { name: 'Checking for updates…' });
    expect(waiting).toBeDisabled();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10_000);
    });
    expect(waiting).toBeEnabled();
    expect(waiting).toHaveTextContent('Check for updates');
    expect(statusLine()).toBe('Update check failed: The update server did not answer within 10 seconds.');
    expect(toastText()).toBeNull();
  });

  it('an update found silently shows in the status line; the button then opens the dialog', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().on('check_for_update', release);
    await renderApp(bridge);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    vi.useRealTimers();
    await openSettings();
    expect(statusLine()).toBe('Update available · v1.2.0');
    expect(dialogs()).toHaveLength(1);
    await click(within(settings()).getByRole('button', { name: 'Check for updates' }));
    const u = screen.getByRole('dialog', { name: 'Update available · v1.2.0' });
    expect(within(u).getByLabelText('release notes').textContent).toBe('Fixes:\n- a\n- b');
  });

  it.each([
    ['no release', null, 'info', "You're on the latest version", "You're on the latest version"],
    ['a failure', new Error('HTTP 404'), 'error', 'Update check failed: HTTP 404', 'Update check failed: HTTP 404'],
  ])('the settings button after %s', async (_l, answer, tone, toast, status) => {
    const bridge = new FakeBridge();
    if (answer instanceof Error) bridge.fail('check_for_update', answer.message);
    else bridge.on('check_for_update', answer);
    await renderApp(bridge);
    await openSettings();
    await click(within(settings()).getByRole('button', { name: 'Check for updates' }));
    expect(toastText()).toBe(toast);
    expect(toastTone()).toBe(tone);
    expect(statusLine()).toBe(status);
    expect(dialogs()).toHaveLength(1);
  });

  it('walks checking, available, downloading, ready and restarts', async () => {
    const check = deferred<UpdateInfo | null>();
    const install = deferred<null>();
    const bridge = new FakeBridge()
      .on('check_for_update', () => check.promise)
      .on('install_update', () => install.promise)
      .on('restart_app', null);
    await renderApp(bridge);
    await openSettings();
    await click(within(settings()).getByRole('button', { name: 'Check for updates' }));
    expect(statusLine()).toBe('Checking for updates…');
    await act(async () => check.resolve({ ...release, body: '' }));
    await settle();
    const u = screen.getByRole('dialog', { name: 'Update available · v1.2.0' });
    expect(within(u).queryByLabelText('release notes')).toBeNull();
    await click(within(u).getByRole('button', { name: 'Download and install' }));
    expect(statusLine()).toBe('Checking for updates…');
    await click(within(u).getAllByRole('button', { name: 'Later' })[1]!);
    expect(dialogs()).toHaveLength(2);
    await act(async () => install.resolve(null));
    await settle();
    expect(statusLine()).toBe('Restart to apply');
    expect(bridge.callsOf('restart_app')).toHaveLength(1);
    expect(bridge.callsOf('install_update')).toHaveLength(1);
  });

  it('a failed download keeps the dialog open and usable; Later forgets the update', async () => {
    const bridge = new FakeBridge().on('check_for_update', release).fail('install_update', 'signature verification failed');
    await renderApp(bridge);
    await openSettings();
    await click(within(settings()).getByRole('button', { name: 'Check for updates' }));
    const u = screen.getByRole('dialog', { name: /Update available/ });
    await click(within(u).getByRole('button', { name: 'Download and install' }));
    expect(toastText()).toBe('signature verification failed');
    expect(statusLine()).toBe('Update check failed');
    expect(within(u).getByRole('button', { name: 'Download and install' })).toBeEnabled();
    await click(within(u).getAllByRole('button', { name: 'Later' })[1]!);
    expect(screen.queryByRole('dialog', { name: /Update available/ })).toBeNull();
    expect(statusLine()).toBeNull();
    expect(bridge.callsOf('restart_app')).toHaveLength(0);
  });

  it('a tray check updates the status line but opens no dialog', async () => {
    const bridge = new FakeBridge().on('check_for_update', release);
    await renderApp(bridge);
    await act(async () => bridge.emit('tray-action', { kind: 'check-updates', payload: null }));
    await settle();
    expect(bridge.callsOf('show_window')).toHaveLength(1);
    expect(dialogs()).toHaveLength(0);
    await openSettings();
    expect(statusLine()).toBe('Update available · v1.2.0');
  });
});

describe('keyboard shortcuts', () => {
  it.each([
    ['n', { ctrlKey: true }, 'New Profile · Claude Desktop'],
    ['N', { metaKey: true }, 'New Profile · Claude Desktop'],
    [',', { ctrlKey: true }, 'Settings'],
  ])('%s with %j opens %s', async (key, mods, name) => {
    await renderApp();
    await act(async () => {
      fireEvent.keyDown(document.body, { key, ...mods });
    });
    await settle();
    expect(screen.getByRole('dialog', { name })).toBeInTheDocument();
  });

  it('Ctrl+R reloads the lists without a toast and stops the page reload, but not inside a text field', async () => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    bridge.reset();
    let prevented = false;
    await act(async () => {
      prevented = !fireEvent.keyDown(document.body, { key: 'r', ctrlKey: true });
    });
    await settle();
    expect(prevented).toBe(true);
    expect(bridge.calls.map((c) => c.cmd).sort()).toEqual(['list_installed_apps', 'list_profiles']);
    expect(toastText()).toBeNull();

    await click(screen.getByRole('button', { name: 'New' }));
    bridge.reset();
    await act(async () => {
      fireEvent.keyDown(screen.getByRole('textbox'), { key: 'r', ctrlKey: true });
      fireEvent.keyDown(document.body, { key: 'r' });
    });
    await settle();
    expect(bridge.calls).toHaveLength(0);
  });
});

describe('events', () => {
  const launched = (id: string): LaunchResult => ({
    info: { kind: 'claude', appPath: '/x', version: null },
    wrapperPath: null,
    profile: profile({ id }),
    alreadyRunning: false,
  });

  it('"launch-last" launches the remembered profile like its button', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('get_preferences', prefs({ lastLaunchedProfileId: work.id }))
      .on('launch_profile', launched(work.id));
    await renderApp(bridge);
    await act(async () => bridge.emit('global-shortcut', 'launch-last'));
    await settle();
    expect(bridge.callsOf('show_window')).toHaveLength(1);
    expect(bridge.callsOf('launch_profile')[0]?.args).toEqual({ id: work.id });
    expect(toastText()).toBe('Launched · Work');
  });

  it.each([
    ['a deleted remembered profile', 'global-shortcut', 'launch-last'],
    ['"toggle-app"', 'global-shortcut', 'toggle-app'],
    ['an unknown tray id', 'tray-action', { kind: 'launch-profile', payload: 'nope' }],
    ['an empty tray payload', 'tray-action', { kind: 'launch-profile', payload: '' }],
  ] as const)('%s only brings the window forward', async (_l, event, payload) => {
    const bridge = new FakeBridge().on('list_profiles', [profile()]).on('get_preferences', prefs({ lastLaunchedProfileId: 'gone' }));
    await renderApp(bridge);
    await act(async () => bridge.emit(event, payload as never));
    await settle();
    expect(bridge.callsOf('show_window')).toHaveLength(1);
    expect(bridge.callsOf('launch_profile')).toHaveLength(0);
  });

  it('a tray launch works for a profile of another kind than the one shown', async () => {
    const cli = profile({ name: 'Cli', appKind: 'codex-cli', startFolder: '/home/ada/src' });
    const bridge = new FakeBridge().on('list_profiles', [cli]).on('launch_profile', launched(cli.id));
    await renderApp(bridge);
    await act(async () => bridge.emit('tray-action', { kind: 'launch-profile', payload: cli.id }));
    await settle();
    expect(bridge.callsOf('launch_profile')[0]?.args).toEqual({ id: cli.id });
  });

  it('"profile-import-busy" true shows the copy toast; false is ignored', async () => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    await act(async () => bridge.emit('profile-import-busy', false));
    expect(toastText()).toBeNull();
    await act(async () => bridge.emit('profile-import-busy', true));
    expect(toastText()).toBe('Copying data from the official app…');
    expect(toastTone()).toBe('info');
  });

  it('a failing window show is ignored', async () => {
    const bridge = new FakeBridge().fail('show_window', 'no window');
    await renderApp(bridge);
    await act(async () => bridge.emit('global-shortcut', 'toggle-app'));
    await settle();
    expect(toastText()).toBeNull();
  });
});

describe('language, theme and settings', () => {
  it.each([
    ['ja-JP', '起動', 'ja'],
    ['zh-TW', '启动', 'zh'],
    ['fr-FR', 'Launch', 'en'],
  ])('before the preferences arrive, %s shows %s', async (tag, launch, code) => {
    const bridge = new FakeBridge()
      .on('get_preferences', () => new Promise<Preferences>(() => undefined))
      .on('list_profiles', [profile({ name: 'Work' })]);
    await renderApp(bridge, tag);
    expect(rowButton('Work', launch)).toBeInTheDocument();
    expect(document.documentElement.lang).toBe(code);
  });

  it('an unknown stored language shows the Chinese texts', async () => {
    const bridge = new FakeBridge().on('get_preferences', prefs({ language: 'de' })).on('list_profiles', [profile({ name: 'Work' })]);
    await renderApp(bridge);
    expect(rowButton('Work', '启动')).toBeInTheDocument();
  });

  it('switches language and theme only once the back-end has stored them', async () => {
    const stored = deferred<Preferences>();
    const bridge = new FakeBridge().on('app_metadata', meta).on('update_preferences', () => stored.promise);
    await renderApp(bridge);
    const s = await openSettings();
    await click(within(s).getByRole('button', { name: '日本語' }));
    expect(within(s).getByRole('button', { name: 'English' })).toHaveAttribute('aria-pressed', 'true');
    const sent = bridge.callsOf('update_preferences')[0]?.args.preferences as Preferences;
    expect(sent).toEqual(prefs({ language: 'ja' }));
    await act(async () => stored.resolve(sent));
    await settle();
    expect(within(settings()).getByRole('button', { name: '日本語' })).toHaveAttribute('aria-pressed', 'true');
    expect(within(settings()).getByRole('button', { name: '中文' })).toBeInTheDocument();
    expect(settings()).toHaveTextContent('2 · 1 実行中');
    expect(document.documentElement.lang).toBe('ja');

    bridge.fail('update_preferences', 'io error: read-only');
    await click(within(settings()).getByRole('button', { name: 'ダーク' }));
    expect(toastText()).toBe('io error: read-only');
    expect(document.documentElement.dataset.theme).toBe('system');
    expect(within(settings()).getByRole('button', { name: 'システム' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('sends the whole record for a checkbox and follows the answer', async () => {
    const bridge = new FakeBridge().on('get_preferences', prefs({ theme: 'dark', lastLaunchedProfileId: 'x' }));
    await renderApp(bridge);
    expect(document.documentElement.dataset.theme).toBe('dark');
    const s = await openSettings();
    await click(within(s).getByRole('checkbox', { name: /Auto-purge cache on stop/ }));
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toEqual(
      prefs({ theme: 'dark', lastLaunchedProfileId: 'x', autoPurgeCacheOnStop: true }),
    );
    expect(within(settings()).getByRole('checkbox', { name: /Auto-purge cache on stop/ })).toBeChecked();
    expect(s.querySelector('.check-row-detail')?.textContent).toBe(
      'Shift+Super+P · Toggle main window \u00a0·\u00a0 Shift+Super+L · Launch most recent profile',
    );
  });

  it.each([false, true])('start at login from %s: the whole record with the switch turned', async (from) => {
    const bridge = new FakeBridge().on('get_preferences', prefs({ startAtLogin: from, autoPurgeCacheOnStop: true }));
    await renderApp(bridge);
    const s = await openSettings();
    await click(within(s).getByRole('checkbox', { name: /Start Velmora at login/ }));
    expect(bridge.callsOf('update_preferences')[0]?.args.preferences).toEqual(prefs({ startAtLogin: !from, autoPurgeCacheOnStop: true }));
  });

  it('shows every section but the locations when the metadata fails', async () => {
    const bridge = new FakeBridge().fail('app_metadata', 'serialization error: bad json');
    await renderApp(bridge);
    const s = await openSettings();
    expect(toastText()).toBe('serialization error: bad json');
    const titles = [...s.querySelectorAll('.section-title')].map((e) => e.textContent);
    expect(titles).toEqual([
      'Interface Language',
      'Appearance Theme',
      'Global shortcuts',
      'Menu entries',
      'Terminal',
      'Storage',
      'Login backups',
      'Start-up',
      'Check for updates',
    ]);
  });

  it('lists the storage locations with reveal buttons', async () => {
    const bridge = new FakeBridge().on('app_metadata', meta);
    await renderApp(bridge);
    const s = await openSettings();
    expect(s).toHaveTextContent('Storage Location · v1.1.5 · linux');
    const reveal = within(s).getAllByRole('button', { name: 'Show in folder' });
    expect(reveal).toHaveLength(4);
    await click(reveal[3]!);
    expect(bridge.callsOf('reveal_path')[0]?.args).toEqual({ path: '/a/Profile Backups' });
    expect(s).toHaveTextContent('2 · 1 Running');
  });

  it('regenerates all wrappers and purges all caches with their toasts', async () => {
    const regen = deferred<{ succeeded: string[]; failed: string[] }>();
    const bridge = new FakeBridge()
      .on('regenerate_all_wrappers', () => regen.promise)
      .on('purge_all_caches', { bytesFreed: 1_610_612_736, purged: ['A', 'B'], skippedRunning: ['Work'] });
    await renderApp(bridge);
    const s = await openSettings();
    await click(within(s).getByRole('button', { name: 'Generate/Repair All' }));
    expect(within(s).getByRole('button', { name: 'Menu entry created' })).toBeDisabled();
    expect(bridge.callsOf('regenerate_all_wrappers')[0]?.args).toEqual({ kind: null });
    await act(async () => regen.resolve({ succeeded: ['a', 'b', 'c'], failed: ['d: boom'] }));
    await settle();
    expect(toastText()).toBe('3 ✓ · 1 ✗');
    await click(within(s).getByRole('button', { name: 'Purge all caches' }));
    expect(toastText()).toBe('Purged 2 profile(s), freed 1.50 GiB · Skipped (running): Work');
    expect(toastTone()).toBe('success');
  });
});

describe('toasts', () => {
  afterEach(() => vi.useRealTimers());

  it('replace each other and live 3.6 s, errors 8 s, from their own start', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]).fail('launch_profile', 'x');
    await renderApp(bridge);
    const refresh = within(document.querySelector<HTMLElement>('.tools')!).getByRole('button', { name: 'Refresh' });
    await act(async () => fireEvent.click(refresh));
    expect(toastText()).toBe('Refresh');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    await act(async () => bridge.emit('profile-import-busy', true));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(toastText()).toBe('Copying data from the official app…');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(600);
    });
    expect(toastText()).toBeNull();
    await act(async () => bridge.emit('profile-import-busy', true));
    await act(async () => fireEvent.click(rowButton('Work', 'Launch')));
    await settle();
    expect(toastTone()).toBe('error');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(7900);
    });
    expect(toastTone()).toBe('error');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(toastText()).toBeNull();
  });
});
