// Texts that depend on where the page runs and on what the back-end reports: each platform
// names its own launchers and its own way to a missing application, and failures the
// back-end names by a code read in the user's language.
import { act, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BridgeError } from '../lib/bridge';
import { errorMessage } from '../lib/errors';
import { t } from '../lib/i18n';
import { DEFAULT_PREFERENCES, FALLBACK_STATE, type AppMetadata, type Profile } from '../lib/model';
import { click, dialog } from '../testing/actions';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { rowButton, toastText } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';

const meta: AppMetadata = {
  version: '1.1.5',
  platform: 'linux',
  appSupportRoot: '/a',
  profilesConfig: '/a/profiles.json',
  profilesRoot: '/a/Profiles',
  wrappersRoot: '/w',
  backupsRoot: '/a/Profile Backups',
  profileCount: 1,
  runningCount: 0,
};

function launched(p: Profile) {
  return {
    info: { kind: 'claude', appPath: '/opt/Claude/claude', version: null },
    wrapperPath: '/w/work.desktop',
    profile: p,
    alreadyRunning: false,
  };
}

describe('launcher wording per platform', () => {
  it.each([
    ['macos', { wrapper: 'Generate App', toast: 'Launched · Work · Dock', folder: 'Reveal App', section: 'Wrapper Apps' }],
    ['linux', { wrapper: 'Add to Menu', toast: 'Launched · Work · menu entry', folder: 'Show in folder', section: 'Menu entries' }],
  ] as const)('%s: the wrapper button, the launch toast and the settings', async (platform, want) => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('launch_profile', () => launched(work))
      .on('app_metadata', meta);
    if (platform === 'macos') bridge.on('get_shell_state', FALLBACK_STATE);
    await renderApp(bridge);
    expect(rowButton('Work', want.wrapper)).toBeEnabled();
    await click(rowButton('Work', 'Launch'));
    expect(toastText()).toBe(want.toast);
    await click(screen.getByRole('button', { name: 'Settings' }));
    const s = dialog('Settings');
    expect(within(s).getAllByRole('button', { name: want.folder })).toHaveLength(4);
    expect([...s.querySelectorAll('.section-title')].map((e) => e.textContent)).toContain(want.section);
  });

  it('keeps the common text where a platform has no text of its own', () => {
    expect(t('tour.step3Body', 'en', 'macos')).toBe('Generate a standalone .app you can drag into the Dock.');
    expect(t('tour.step3Body', 'en', 'windows')).toBe('Generate a standalone .app you can drag into the Dock.');
    expect(t('tour.step3Body', 'ja', 'linux')).toBe(t('tour.step3Body@linux', 'ja'));
    expect(t('tour.step3Body', 'ja', 'linux')).not.toContain('Dock');
    expect(t('revealApp', 'zh', 'linux')).toBe('显示菜单项');
  });
});

describe('a missing application', () => {
  it('disables Launch and the launcher button while the official row says it is not found', async () => {
    const installed = deferred<{ kind: string; appPath: string; version: string | null }[]>();
    let answer = () => installed.promise;
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]).on('list_installed_apps', () => answer());
    await renderApp(bridge);
    // Nothing is known to be missing before the list arrives.
    expect(rowButton('Work', 'Launch')).toBeEnabled();
    await act(async () => installed.resolve([]));
    await settle();
    expect(document.querySelector('.official-row')).toHaveTextContent('Official app not found');
    expect(rowButton('Work', 'Launch')).toBeDisabled();
    expect(rowButton('Work', 'Launch')).toHaveAttribute('title', 'Official app not found');
    expect(rowButton('Work', 'Add to Menu')).toBeDisabled();
    expect(rowButton('Work', 'Data Folder')).toBeEnabled();
    expect(rowButton('Work', 'Clear Login')).toBeEnabled();
    // Found after a refresh: usable again.
    answer = async () => [{ kind: 'claude', appPath: '/opt/Claude/claude', version: null }];
    await click(within(document.querySelector<HTMLElement>('.official-row')!).getByRole('button', { name: 'Refresh' }));
    expect(rowButton('Work', 'Launch')).toBeEnabled();
    expect(rowButton('Work', 'Add to Menu')).toBeEnabled();
  });

  it.each([
    [
      'en',
      'linux',
      'Claude Desktop was not found. Velmora looks for it on your PATH and under /opt and /usr/lib: install it from its download page, then press Refresh on its row.',
    ],
    ['zh', 'linux', '未找到 Claude Desktop。Velmora 会在 PATH 以及 /opt、/usr/lib 下查找：请从下载页面安装，然后在其所在行点击刷新。'],
    ['en', 'windows', 'Claude Desktop was not found among your programs. Install the official app, then press Refresh on its row.'],
    [
      'en',
      'macos',
      'Could not locate Claude Desktop on this system. Install the official app, or open it once so macOS LaunchServices indexes it.',
    ],
  ])('in %s on %s, says what to do on that platform', (lang, platform, want) => {
    const e = new BridgeError(
      'could not locate Claude Desktop on this system. install the official app, or open it once so macOS LaunchServices indexes it.',
      'app-not-installed',
      ['Claude Desktop'],
    );
    expect(errorMessage(e, lang, platform)).toBe(want);
  });
});

describe('failures the back-end names by a code', () => {
  it.each([
    [
      new BridgeError("a profile named 'Work' already exists", 'duplicate-name', ['Work']),
      'ja',
      '「Work」という名前のプロファイルは既にあります。',
    ],
    [new BridgeError('profile not found', 'profile-not-found'), 'zh', '该配置已不存在。'],
    [
      new BridgeError('could not reach the update server: timed out', 'update-timeout', ['timed out']),
      'en',
      'The update server did not answer within 10 seconds.',
    ],
    // A code the page does not know, no code, or a plain error: the back-end's text as sent.
    [new BridgeError('something new', 'some-later-code', ['x']), 'zh', 'something new'],
    [new BridgeError('no update address is configured'), 'ja', 'no update address is configured'],
    [new Error('boom'), 'zh', 'boom'],
  ])('%s in %s', (error, lang, want) => {
    expect(errorMessage(error, lang, 'linux')).toBe(want);
  });

  it('an error toast follows the page language', async () => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('get_preferences', { ...DEFAULT_PREFERENCES, language: 'zh', firstRunCompleted: true })
      .on('launch_profile', () => {
        throw new BridgeError('could not find the `claude` command on PATH. install it with: npm i -g x', 'command-not-found', [
          'claude',
          'npm i -g x',
        ]);
      });
    await renderApp(bridge);
    await click(rowButton('Work', '启动'));
    expect(toastText()).toBe('在 PATH 中找不到 claude 命令。安装方法：npm i -g x');
  });
});
