// The platform the page runs on, and what it shows before the shell has said.
import { KIND_FACTS } from './kinds';
import type { PlatformSupport, ShellState } from './wire';

/**
 * The page's platform before the shell has said: Windows inside WebView2 (the transport the
 * Windows shell speaks, `chrome.webview`), else Linux.
 */
export function guessPlatform(target: Pick<Window, 'chrome'> | undefined = typeof window !== 'undefined' ? window : undefined): string {
  return target?.chrome?.webview ? 'windows' : 'linux';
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
