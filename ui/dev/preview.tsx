// Development-only page: the real App over the fake bridge, with a scenario chosen by the
// address (?lang=ja&theme=dark&kind=codex&profiles=0&dialog=settings&toast=success;
// dialog=import shows a create that copies data, with its progress).
// It is built by vite.preview.config.ts into a temporary folder, never into ui/dist.
import { createRoot } from 'react-dom/client';
import { App } from '../src/app/App';
import { DEFAULT_PREFERENCES, type HistoryEntry, type Profile } from '../src/lib/wire';
import { FakeBridge } from '../src/testing/fakeBridge';
import '../src/styles.css';

const q = new URLSearchParams(location.search);
const lang = q.get('lang') ?? 'en';
const theme = (q.get('theme') ?? 'light') as 'light' | 'dark' | 'system';
const kind = q.get('kind') ?? 'claude';
const withProfiles = q.get('profiles') !== '0';
const dialog = q.get('dialog') ?? '';

const dir = (k: string, id: string) => `/home/ada/.config/Velmora/Profiles/${k}/${id}`;
const mk = (id: string, name: string, color: string, extra: Partial<Profile> = {}): Profile => ({
  id,
  appKind: kind,
  name,
  color,
  dataDir: dir(kind, id),
  generatedAppPath: null,
  createdAt: '2025-03-07T09:41:05Z',
  lastLaunchedAt: null,
  isRunning: false,
  ...extra,
});

const profiles: Profile[] = withProfiles
  ? [
      mk('6f1c2d3e-0000-4000-8000-000000000001', 'Work', 'orange', {
        isRunning: true,
        generatedAppPath: '/home/ada/.local/share/applications/velmora/claude/work.desktop',
      }),
      mk('6f1c2d3e-0000-4000-8000-000000000002', 'personal', 'blue'),
      mk('6f1c2d3e-0000-4000-8000-000000000003', 'عميل الشركة الكبير', 'green'),
      mk('6f1c2d3e-0000-4000-8000-000000000004', '🦊 Fox research with an exceptionally long profile name that should be cut', 'purple'),
      mk('6f1c2d3e-0000-4000-8000-000000000005', 'Client', 'gray'),
    ]
  : [];

const history: HistoryEntry[] = [
  { at: '2025-03-07T09:41:05.123456700Z', kind: 'launched', profileName: 'Work', message: 'launched via wrapper .app' },
  { at: '2025-03-07T09:40:01Z', kind: 'deleted', profileName: null, message: 'deleted' },
  { at: '2025-03-07T09:39:00Z', kind: 'error', profileName: 'Client', message: 'could not locate Claude Desktop on this system.' },
  { at: 'garbled', kind: 'cachepurged', profileName: null, message: 'batch purged 2 profile(s), freed 1.50 GiB' },
  { at: '2025-03-07T09:30:00Z', kind: 'renamed', profileName: 'personal', message: 'renamed from Home' },
];

// What app_metadata answers, and diagnostics with it.
const metadata = {
  version: '1.1.5',
  platform: 'linux',
  appSupportRoot: '/home/ada/.config/Velmora',
  profilesConfig: '/home/ada/.config/Velmora/profiles.json',
  profilesRoot: '/home/ada/.config/Velmora/Profiles',
  wrappersRoot: '/home/ada/.local/share/applications/velmora',
  backupsRoot: '/home/ada/.config/Velmora/Profile Backups',
  profileCount: profiles.length,
  runningCount: 1,
};

const bridge = new FakeBridge()
  .on('get_preferences', { ...DEFAULT_PREFERENCES, language: lang, theme, firstRunCompleted: dialog !== 'tour' })
  .on('list_profiles', profiles)
  .on(
    'list_installed_apps',
    q.get('installed') === '0'
      ? []
      : [
          { kind: 'claude', appPath: '/opt/Claude/claude', version: null },
          { kind: 'claude-cli', appPath: '/home/ada/.local/bin/claude', version: '1.0.44 (Claude Code)' },
        ],
  )
  .on('profile_data_size', { total: 13631488, purgeable: 10485760, totalDisplay: '13.0 MiB', purgeableDisplay: '10.0 MiB' })
  .on('app_metadata', metadata)
  .on('diagnostics', {
    metadata,
    installedApps: [
      { kind: 'claude', appPath: '/opt/Claude/claude', version: null },
      { kind: 'codex-cli', appPath: '/usr/local/bin/codex', version: 'codex-cli 0.21.0' },
    ],
    runningInstances: [{ pid: 48211, dataDir: dir('claude', '6f1c2d3e-0000-4000-8000-000000000001') }],
  })
  .on('list_history', history)
  .on('launch_profile', (a) => ({
    info: { kind, appPath: '/opt/Claude/claude', version: null },
    wrapperPath: '/w.desktop',
    profile: profiles.find((p) => p.id === a.id)!,
    alreadyRunning: false,
  }))
  .fail('restart_profile', 'could not locate Claude Desktop on this system. install the official app.')
  // The import scenario never finishes: its dialog stays with the progress shown.
  .on('create_profile', () => new Promise<never>(() => undefined))
  .on(
    'check_for_update',
    dialog === 'update'
      ? { version: '1.2.0', currentVersion: '1.1.5', body: 'Fixes\n- Faster start-up\n- Tray menu shows recent profiles first', date: null }
      : null,
  );

const root = document.getElementById('root');
if (!root) throw new Error('Velmora: the root element of the page was not found.');
const r = createRoot(root);
r.render(<App bridge={bridge} languageTag={lang} />);

// Opens the requested dialog once the first answers have landed.
const byLabel = (label: string) => document.querySelector<HTMLElement>(`[aria-label="${label}"]`);
const ready = () => document.querySelector(withProfiles ? '.profile-row' : '.empty-row') !== null;
const waitReady = setInterval(() => {
  if (!ready()) return;
  clearInterval(waitReady);
  void (async () => {
    const T = await import('../src/lib/i18n');
    const L = (k: Parameters<typeof T.t>[0]) => T.t(k, lang);
    const sw = [...document.querySelectorAll<HTMLButtonElement>('.switch-btn')].find(
      (b) => b.title === { claude: 'Claude Desktop', 'claude-cli': 'Claude Code (CLI)', codex: 'Codex', 'codex-cli': 'Codex CLI' }[kind],
    );
    sw?.click();
    if (dialog === 'create' || dialog === 'import') byLabel(L('newProfile'))?.click();
    if (dialog === 'import') {
      await new Promise((res) => setTimeout(res, 50));
      const input = document.querySelector<HTMLInputElement>('.dialog .text-input');
      if (input) {
        // React listens for the native setter's input event.
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, 'Imported');
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
      document.querySelector<HTMLInputElement>('.dialog input[type="checkbox"]')?.click();
      await new Promise((res) => setTimeout(res, 50));
      document.querySelector<HTMLButtonElement>('.dialog button[type="submit"]')?.click();
      await new Promise((res) => setTimeout(res, 50));
      bridge.emit('profile-import-progress', { copied: 83 * 1048576, total: 200 * 1048576 });
    }
    if (dialog === 'edit') document.querySelectorAll<HTMLElement>('.row-main')[2]?.click();
    if (dialog === 'settings' || dialog === 'update') byLabel(L('settings'))?.click();
    if (dialog === 'diagnostics') byLabel(L('openDiagnostics'))?.click();
    if (dialog === 'history') byLabel(L('openHistory'))?.click();
    if (dialog === 'update') {
      await new Promise((res) => setTimeout(res, 50));
      [...document.querySelectorAll<HTMLButtonElement>('.dialog button')].find((b) => b.textContent === L('updateCheck'))?.click();
    }
    const toast = q.get('toast');
    const rows = document.querySelectorAll<HTMLElement>('.profile-row');
    if (toast === 'info') bridge.emit('profile-import-busy', true);
    if (toast === 'success') rows[1]?.querySelector<HTMLButtonElement>('.btn-primary')?.click();
    if (toast === 'error') rows[0]?.querySelector<HTMLButtonElement>('.row-actions .icon-btn-sm')?.click();
  })();
}, 50);
