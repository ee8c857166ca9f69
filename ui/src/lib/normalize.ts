// Guards against back-end answers that do not have the expected shape, so that the page
// keeps working with what it has.
import { FALLBACK_STATE, platformSupportOf } from './platform';
import { DEFAULT_PREFERENCES, type AppDescriptor, type InstalledApp, type Preferences, type Profile, type ShellState } from './wire';

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function normalizeShellState(s: unknown): ShellState | null {
  if (!isObject(s)) return null;
  const platform = typeof s.platform === 'string' ? s.platform : FALLBACK_STATE.platform;
  const apps = Array.isArray(s.apps)
    ? s.apps
        .filter((a): a is AppDescriptor => isObject(a) && typeof a.kind === 'string' && a.kind !== '')
        .map((a) => ({
          ...a,
          displayName: typeof a.displayName === 'string' ? a.displayName : a.kind,
          officialName: typeof a.officialName === 'string' ? a.officialName : a.kind,
          downloadUrl: typeof a.downloadUrl === 'string' ? a.downloadUrl : '',
          installCommand: typeof a.installCommand === 'string' && a.installCommand ? a.installCommand : null,
          wrapperRoot: typeof a.wrapperRoot === 'string' ? a.wrapperRoot : '',
          platformSupport: isObject(a.platformSupport) ? a.platformSupport : { ...platformSupportOf(platform), supportsWrappers: false },
        }))
    : [];
  return {
    platform,
    appSupportRoot: typeof s.appSupportRoot === 'string' ? s.appSupportRoot : FALLBACK_STATE.appSupportRoot,
    configPath: typeof s.configPath === 'string' ? s.configPath : FALLBACK_STATE.configPath,
    // Without any descriptor there would be nothing to select; keep the known four.
    apps: apps.length > 0 ? apps : FALLBACK_STATE.apps,
  };
}

/** The fields of a returned preference record that have the right types. */
export function preferenceFields(p: unknown): Partial<Preferences> {
  if (!isObject(p)) return {};
  const out: Partial<Preferences> = {};
  if (p.theme === 'system' || p.theme === 'light' || p.theme === 'dark') out.theme = p.theme;
  if (typeof p.language === 'string') out.language = p.language;
  for (const key of [
    'autoGenerateWrappers',
    'firstRunCompleted',
    'globalShortcutsEnabled',
    'autoPurgeCacheOnStop',
    'profileCommandsEnabled',
    'startAtLogin',
  ] as const) {
    if (typeof p[key] === 'boolean') out[key] = p[key] as boolean;
  }
  if (typeof p.lastLaunchedProfileId === 'string' || p.lastLaunchedProfileId === null) out.lastLaunchedProfileId = p.lastLaunchedProfileId;
  if (isObject(p.sharedItems)) {
    const choice: Record<string, string[]> = {};
    for (const [kind, items] of Object.entries(p.sharedItems)) {
      if (Array.isArray(items)) choice[kind] = items.filter((i): i is string => typeof i === 'string');
    }
    out.sharedItems = choice;
  }
  return out;
}

export function initialPreferences(language: string): Preferences {
  return { ...DEFAULT_PREFERENCES, language };
}

export function normalizeProfiles(list: unknown): Profile[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((p): p is Record<string, unknown> => isObject(p) && typeof p.id === 'string')
    .map((p) => ({
      ...p,
      id: p.id as string,
      appKind: typeof p.appKind === 'string' ? p.appKind : 'claude',
      name: typeof p.name === 'string' ? p.name : String(p.name ?? ''),
      color: typeof p.color === 'string' ? p.color : 'gray',
      dataDir: typeof p.dataDir === 'string' ? p.dataDir : '',
      generatedAppPath: typeof p.generatedAppPath === 'string' ? p.generatedAppPath : null,
      lastLaunchedAt: typeof p.lastLaunchedAt === 'string' ? p.lastLaunchedAt : null,
      isRunning: p.isRunning === true,
    }));
}

export function normalizeInstalled(list: unknown): InstalledApp[] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((a): a is Record<string, unknown> => isObject(a) && typeof a.kind === 'string')
    .map((a) => ({
      ...a,
      kind: a.kind as string,
      appPath: typeof a.appPath === 'string' ? a.appPath : '',
      version: typeof a.version === 'string' && a.version ? a.version : null,
    }));
}
