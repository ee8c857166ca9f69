// Records the page reads from the back-end, and the page's own fixed values.

export type ProfileColor = 'orange' | 'blue' | 'green' | 'purple' | 'gray';
export type ThemeName = 'system' | 'light' | 'dark';
export type LangCode = 'zh' | 'en' | 'ja';

export interface PlatformSupport {
  platform: string;
  supportsWrappers: boolean;
  wrapperLabel: string;
  supportsBundleDiscovery: boolean;
  launchIsolationStrategy: string;
}

export interface AppDescriptor {
  // Kept as a plain string: a newer back-end may list a kind this page does not know.
  kind: string;
  flavor: string;
  displayName: string;
  officialName: string;
  downloadUrl: string;
  installCommand: string | null;
  defaultDataDir: string;
  profileRoot: string;
  wrapperRoot: string;
  platformSupport: PlatformSupport;
  /** CLI kinds: the items of the user's own setup that profiles may share. */
  sharedItems?: string[];
}

export interface ShellState {
  platform: string;
  appSupportRoot: string;
  configPath: string;
  apps: AppDescriptor[];
}

export interface Profile {
  id: string;
  appKind: string;
  name: string;
  color: string;
  dataDir: string;
  generatedAppPath: string | null;
  createdAt?: string;
  lastLaunchedAt: string | null;
  isRunning?: boolean;
  /** CLI kinds: links the shared setup into the profile's folder. */
  sharedSetup?: boolean;
  /** CLI kinds: the folder a launch from the desktop starts the tool in. */
  startFolder?: string | null;
  /** CLI kinds (list_profiles): the variable set where Velmora runs that wins over this profile's login. */
  loginOverride?: string | null;
}

export interface InstalledApp {
  kind: string;
  appPath: string;
  executablePath?: string;
  version: string | null;
}

export interface Preferences {
  theme: ThemeName;
  autoGenerateWrappers: boolean;
  language: string;
  firstRunCompleted: boolean;
  globalShortcutsEnabled: boolean;
  lastLaunchedProfileId: string | null;
  autoPurgeCacheOnStop: boolean;
  profileCommandsEnabled: boolean;
  startAtLogin: boolean;
  /** Per CLI kind, the shared items chosen; a kind not named shares all of its items. */
  sharedItems?: Record<string, string[]>;
}

/** One item of a console profile's shared setup (shared_setup_status). */
export interface SharedItemStatus {
  item: string;
  state: 'linked' | 'own-copy' | 'absent' | 'missing-in-source' | 'broken-link' | 'not-linked' | 'unlinkable';
  detail: string;
}

/** One per-profile command (list_profile_commands). */
export interface ProfileCommand {
  profileId: string;
  appKind: string;
  profileName: string;
  command: string;
  path: string;
  /** written: Velmora's file is there; missing: not (yet) written; blocked: another file holds the name, or a program of that name elsewhere on PATH would clash. */
  state: 'written' | 'missing' | 'blocked';
  /** What blocks the command (null unless blocked). */
  blockedBy: string | null;
}

export interface ProfileCommands {
  enabled: boolean;
  folder: string;
  folderOnPath: boolean;
  /** Why no command can be written (velmoractl has no absolute path), or null. */
  unavailable: string | null;
  commands: ProfileCommand[];
}

export interface ImportProgress {
  copied: number;
  total: number;
}

export interface CreateProfileArgs {
  appKind: string;
  name: string;
  color: ProfileColor;
  importDefaultData: boolean;
}

export interface LaunchResult {
  info: InstalledApp;
  wrapperPath: string | null;
  profile: Profile;
  alreadyRunning: boolean;
}

export interface LoginResetResult {
  profile: Profile;
  backupPath: string | null;
}

export interface LoginBackup {
  path: string;
  /** From the folder's name (local time there), as an RFC 3339 UTC instant. */
  createdAt: string;
  size: number;
  sizeDisplay: string;
}

export interface LoginRestoreResult {
  restoredFrom: string;
  /** Where the data that was in place went; null when there was none. */
  backupPath: string | null;
}

export interface BackupDeleted {
  bytesFreed: number;
  bytesFreedDisplay: string;
}

/** Whether the desktop lets Velmora hold its global shortcuts: null while not known (off,
 * or the desktop has not answered yet), false where neither its portal nor X11 key grabs
 * work. */
export interface GlobalShortcutsStatus {
  available: boolean | null;
  /** Each chord asked for, by name ("toggle-app", "launch-last"): held, not to be had, not known yet. */
  chords?: Readonly<Record<string, boolean | null>>;
}

export interface BackupsTotal {
  total: number;
  totalDisplay: string;
}

export interface RegenerateResult {
  succeeded: string[];
  failed: string[];
}

export interface PurgeResult {
  bytesFreed: number;
  profileName: string;
}

export interface BatchPurgeResult {
  bytesFreed: number;
  purged: string[];
  skippedRunning: string[];
}

export interface DataSize {
  total: number;
  purgeable: number;
  totalDisplay: string;
  purgeableDisplay: string;
}

export interface AppMetadata {
  version: string;
  platform: string;
  appSupportRoot: string;
  profilesConfig: string;
  profilesRoot: string;
  wrappersRoot: string;
  backupsRoot: string;
  profileCount: number;
  runningCount: number;
}

export interface RunningInstance {
  pid: number;
  dataDir: string;
}

export interface DiagnosticsReport {
  metadata: AppMetadata;
  installedApps: InstalledApp[];
  runningInstances: RunningInstance[];
  /** Folders under Profiles/ that no profile owns and that hold data (absent from older back-ends). */
  unownedFolders?: string[];
  /** Variables that win over every console profile's login of a kind. */
  loginOverrides?: { appKind: string; variable: string }[];
  /** A console tool's link handler registered for the whole account (it opens the default setup). */
  accountUrlHandlers?: { appKind: string; path: string }[];
}

export interface HistoryEntry {
  at: string;
  kind: string;
  profileName?: string | null;
  /** English; shown when the page has no words for the event. */
  message: string;
  /** What happened ("launched-wrapper") and the values the message names, in order. */
  event?: string;
  parts?: string[];
}

export interface TrayAction {
  kind: string;
  payload: string | null;
}

export interface UpdateInfo {
  version: string;
  currentVersion?: string;
  body?: string | null;
  date?: string | null;
  /** The installed program belongs to a package manager: it updates it, not the page. */
  viaPackageManager?: boolean;
}

/**
 * The page's own facts per kind, in the back-end's order: the page needs them before the
 * first reply (FALLBACK_STATE) and for a kind it was not told about. `backendFacts.test.ts`
 * compares them with what `list_supported_apps` answers. `brand` picks the mark the page
 * draws; `fallbackDataDir` is the official data folder FALLBACK_STATE shows: a console
 * tool's folder in the home folder, which is the same on every platform, and nothing for a
 * desktop application, whose folder only the shell knows.
 */
export const KIND_FACTS = [
  {
    kind: 'claude',
    flavor: 'desktop',
    displayName: 'Claude Desktop',
    officialName: 'Claude Desktop Official',
    downloadUrl: 'https://claude.ai/download',
    installCommand: null,
    brand: 'claude',
    fallbackDataDir: '',
  },
  {
    kind: 'claude-cli',
    flavor: 'cli',
    displayName: 'Claude Code (CLI)',
    officialName: 'Claude Code CLI',
    downloadUrl: 'https://docs.anthropic.com/en/docs/claude-code/setup',
    installCommand: 'npm install -g @anthropic-ai/claude-code',
    brand: 'claude',
    fallbackDataDir: '~/.claude',
  },
  {
    kind: 'codex',
    flavor: 'desktop',
    displayName: 'Codex',
    officialName: 'Codex Official',
    downloadUrl: 'https://openai.com/codex/',
    installCommand: null,
    brand: 'codex',
    fallbackDataDir: '',
  },
  {
    kind: 'codex-cli',
    flavor: 'cli',
    displayName: 'Codex CLI',
    officialName: 'Codex CLI',
    downloadUrl: 'https://github.com/openai/codex',
    installCommand: 'npm install -g @openai/codex',
    brand: 'codex',
    fallbackDataDir: '~/.codex',
  },
] as const;

export type AppKind = (typeof KIND_FACTS)[number]['kind'];

function kindFacts(kind: string) {
  return KIND_FACTS.find((f) => f.kind === kind);
}

// A kind the page does not know draws the Codex mark, as before.
export function appBrand(kind: string): 'claude' | 'codex' {
  return kindFacts(kind)?.brand ?? 'codex';
}

export function isCliKind(kind: string): boolean {
  return kindFacts(kind)?.flavor === 'cli';
}

/** The variable that gives a console tool its profile's folder (null for desktop kinds). */
export function isolationVariable(kind: string): string | null {
  if (kind === 'claude-cli') return 'CLAUDE_CONFIG_DIR';
  if (kind === 'codex-cli') return 'CODEX_HOME';
  return null;
}

export const PROFILE_COLOR_HEX: Readonly<Record<ProfileColor, string>> = {
  orange: '#ff741a',
  blue: '#1286ff',
  green: '#1f9d55',
  purple: '#8e5cf6',
  gray: '#6b7280',
};

export const COLOR_CHOICES: readonly ProfileColor[] = ['orange', 'blue', 'green', 'purple', 'gray'];

export function colorHex(color: string): string {
  return (PROFILE_COLOR_HEX as Readonly<Record<string, string>>)[color] ?? PROFILE_COLOR_HEX.gray;
}

export const DEFAULT_PREFERENCES: Readonly<Preferences> = {
  theme: 'system',
  autoGenerateWrappers: true,
  language: 'zh',
  firstRunCompleted: false,
  globalShortcutsEnabled: true,
  lastLaunchedProfileId: null,
  autoPurgeCacheOnStop: false,
  profileCommandsEnabled: false,
  startAtLogin: false,
};

/** The platforms the shell runs on, as it names them. */
export type PlatformName = 'windows' | 'linux';

/** The page's platform before the shell has said: Windows where the web view says so (WebView2), else Linux. */
export function guessPlatform(userAgent: string = typeof navigator !== 'undefined' ? navigator.userAgent : ''): PlatformName {
  return /\bWindows\b/.test(userAgent) ? 'windows' : 'linux';
}

/** What a platform's wrappers are, as the shell describes them (platformSupport). */
export function platformSupportOf(platform: string): PlatformSupport {
  const windows = platform === 'windows';
  return {
    platform,
    supportsWrappers: true,
    wrapperLabel: windows ? '.lnk shortcut' : '.desktop launcher',
    supportsBundleDiscovery: true,
    launchIsolationStrategy: `official executable + --user-data-dir (CODEX_HOME via ${windows ? '.cmd' : '.sh'} hop)`,
  };
}

/**
 * The shell state the page shows before the first reply: the guessed platform and the
 * kinds, but no paths, which only the shell knows (an empty path is shown as nothing).
 */
export function fallbackState(platform: string): ShellState {
  return {
    platform,
    appSupportRoot: '',
    configPath: '',
    apps: KIND_FACTS.map((f) => ({
      kind: f.kind,
      flavor: f.flavor,
      displayName: f.displayName,
      officialName: f.officialName,
      downloadUrl: f.downloadUrl,
      installCommand: f.installCommand,
      defaultDataDir: f.fallbackDataDir,
      profileRoot: '',
      wrapperRoot: '',
      platformSupport: platformSupportOf(platform),
    })),
  };
}

export const FALLBACK_STATE: Readonly<ShellState> = fallbackState(guessPlatform());

// Byte counts as the settings dialog shows freed space: GiB with two decimals, MiB and
// KiB with one, bytes as a whole number.
export function formatBytes(n: number): string {
  const KiB = 1024;
  const MiB = KiB * 1024;
  const GiB = MiB * 1024;
  if (!Number.isFinite(n) || n < 0) return '0 B';
  if (n >= GiB) return `${(n / GiB).toFixed(2)} GiB`;
  if (n >= MiB) return `${(n / MiB).toFixed(1)} MiB`;
  if (n >= KiB) return `${(n / KiB).toFixed(1)} KiB`;
  return `${Math.round(n)} B`;
}

// The text of any failure value: an error's message, a text as is, anything else as text.
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === 'object' && 'message' in e && typeof (e as { message: unknown }).message === 'string') {
    return (e as { message: string }).message;
  }
  try {
    return String(e);
  } catch {
    return 'error';
  }
}

/** A back-end value shown as text: text and numbers as they are, anything else as nothing. */
export function shown(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

/** What a shared item is in a profile's folder (shared_setup_status). */
export type SharedItemState = 'linked' | 'own-copy' | 'absent' | 'missing-in-source' | 'broken-link' | 'unlinkable' | 'not-linked';

export interface SharedItemStatus {
  item: string;
  state: SharedItemState;
  /** The link's target, or why it cannot be linked. */
  detail: string;
  /** "MCP servers" only: each server, merged into the profile's account file or its own. */
  servers?: { name: string; state: 'shared' | 'own' | 'conflict' | 'pending' }[];
}

/** A folder that picks its profile for velmoractl run (folder_bindings). */
export interface BoundFolder {
  folder: string;
  exists: boolean;
}
