// Records the page reads from and sends to the back-end, as the bridge carries them.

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

/** What a shared item is in a profile's folder (shared_setup_status). */
export type SharedItemState = 'linked' | 'own-copy' | 'absent' | 'missing-in-source' | 'broken-link' | 'unlinkable' | 'not-linked';

/** One item of a console profile's shared setup (shared_setup_status). */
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

/** The preference record's values before the back-end has sent its own. */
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
