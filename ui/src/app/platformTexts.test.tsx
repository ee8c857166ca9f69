// Texts that depend on where the page runs and on what the back-end reports: each platform
// names its own wrappers and its own way to a missing application, and failures the
// back-end names by a code read in the user's language.
import { act, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BridgeError } from '../lib/bridge';
import { errorMessage } from '../lib/errors';
import { t } from '../lib/i18n';
import { en, type TKey } from '../lib/locales';
import { fallbackState } from '../lib/platform';
import { DEFAULT_PREFERENCES, type AppMetadata, type Profile } from '../lib/wire';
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

// The keys that name a profile's wrapper: each platform's words for what it writes.
const WRAPPER_KEYS = [
  'revealWrappers',
  'generateApp',
  'revealApp',
  'toast.wrapperGenerated',
  'resetLoginMessage',
  'deleteProfileMessage',
  'tour.step3Title',
  'tour.step3Body',
  'launchersTitle',
  'launchersDescription',
  'wrappersRoot',
  'renameWrapperRegenerated',
  'renameWrapperRewritten',
  'toast.viaWrapper',
  'history.launched-wrapper',
  'history.wrapper-at',
  'history.wrappers-regenerated',
] as const satisfies readonly TKey[];

describe('wrapper wording per platform', () => {
  it.each([
    ['windows', { wrapper: 'Create Shortcut', toast: 'Launched · Work · shortcut', folder: 'Show in folder', section: 'Shortcuts' }],
    ['linux', { wrapper: 'Add to Menu', toast: 'Launched · Work · menu entry', folder: 'Show in folder', section: 'Menu entries' }],
  ] as const)('%s: the wrapper button, the launch toast and the settings', async (platform, want) => {
    const work = profile({ name: 'Work' });
    const bridge = new FakeBridge()
      .on('list_profiles', [work])
      .on('launch_profile', () => launched(work))
      .on('app_metadata', { ...meta, platform });
    if (platform === 'windows') bridge.on('get_shell_state', fallbackState('windows'));
    await renderApp(bridge);
    expect(rowButton('Work', want.wrapper)).toBeEnabled();
    await click(rowButton('Work', 'Launch'));
    expect(toastText()).toBe(want.toast);
    await click(screen.getByRole('button', { name: 'Settings' }));
    const s = dialog('Settings');
    expect(within(s).getAllByRole('button', { name: want.folder })).toHaveLength(4);
    expect([...s.querySelectorAll('.section-title')].map((e) => e.textContent)).toContain(want.section);
  });

  // Windows writes a shortcut (.lnk) a user pins to Start or the taskbar; Linux writes an
  // entry of the desktop's application menu. Neither has a Dock or an .app.
  it.each([
    ['en', 'windows', /shortcut/i],
    ['zh', 'windows', /快捷方式/],
    ['ja', 'windows', /ショートカット/],
    ['en', 'linux', /menu/i],
    ['zh', 'linux', /菜单/],
    ['ja', 'linux', /メニュー/],
  ] as const)('in %s on %s, every wrapper text names what the platform writes', (lang, platform, word) => {
    for (const key of WRAPPER_KEYS) {
      const text = t(key, lang, platform);
      expect(text, key).toMatch(word);
      expect(text, key).not.toMatch(/Dock|\.app\b|macOS|wrapper|包装|ラッパー/i);
    }
  });

  it.each([
    ['en', 'windows', 'Create a shortcut for a profile: pin it to Start or the taskbar, and it starts the profile without Velmora.'],
    ['zh', 'windows', '为配置创建快捷方式：固定到“开始”菜单或任务栏后，无需打开 Velmora 即可启动该配置。'],
    [
      'ja',
      'windows',
      'プロファイルのショートカットを作成します。スタートやタスクバーにピン留めすれば、Velmora を開かずにそのプロファイルを起動できます。',
    ],
    ['en', 'linux', "Add a profile to your desktop's application menu, so that it starts like any other app."],
    ['zh', 'linux', '把配置添加到桌面的应用程序菜单，像其他应用一样启动。'],
    ['ja', 'linux', 'プロファイルをデスクトップのアプリケーションメニューに追加し、ほかのアプリと同じように起動できます。'],
  ] as const)('the tour in %s on %s says where the wrapper goes', (lang, platform, want) => {
    expect(t('tour.step3Body', lang, platform)).toBe(want);
  });

  it('keeps the common text where a platform has no text of its own', () => {
    expect(Object.keys(en)).not.toContain('generateApp@windows');
    expect(t('generateApp', 'ja', 'windows')).toBe(t('generateApp', 'ja'));
    expect(t('generateApp', 'ja', 'linux')).toBe(t('generateApp@linux', 'ja'));
    expect(t('revealApp', 'zh', 'linux')).toBe('显示菜单项');
  });
});

describe('a missing application', () => {
  it('disables Launch and the wrapper button while the official row says it is not found', async () => {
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
      'ja',
      'windows',
      'インストール済みのプログラムに Claude Desktop が見つかりません。公式アプリをインストールし、その行の更新を押してください。',
    ],
    ['en', 'freebsd', 'Could not locate Claude Desktop on this system. Install the official app, then press Refresh on its row.'],
  ])('in %s on %s, says what to do on that platform', (lang, platform, want) => {
    const e = new BridgeError('could not locate Claude Desktop on this system. install the official app.', 'app-not-installed', [
      'Claude Desktop',
    ]);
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
