// The platform the page runs on, and what it shows before the shell has said.
import { KIND_FACTS } from './kinds';
import type { PlatformSupport, ShellState } from './wire';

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
