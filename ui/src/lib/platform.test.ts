import { describe, expect, it } from 'vitest';
import { fallbackState, FALLBACK_STATE, guessPlatform } from './platform';

describe('before the shell has answered', () => {
  it('falls back to the four kinds, with wrappers and without any path the shell has not given', () => {
    expect(FALLBACK_STATE.apps.map((a) => a.kind)).toEqual(['claude', 'claude-cli', 'codex', 'codex-cli']);
    expect(FALLBACK_STATE.apps.every((a) => a.platformSupport.supportsWrappers)).toBe(true);
    expect(FALLBACK_STATE.apps[1]?.installCommand).toBe('npm install -g @anthropic-ai/claude-code');
    for (const platform of ['windows', 'linux']) {
      const state = fallbackState(platform);
      expect(state.platform).toBe(platform);
      expect([state.appSupportRoot, state.configPath]).toEqual(['', '']);
      for (const a of state.apps) {
        expect([a.profileRoot, a.wrapperRoot], a.kind).toEqual(['', '']);
        expect(a.platformSupport.platform).toBe(platform);
        // A console tool's folder is in the home folder everywhere; a desktop app's only the shell knows.
        expect(a.defaultDataDir, a.kind).toBe(a.flavor === 'cli' ? `~/.${a.kind.replace('-cli', '')}` : '');
      }
    }
  });

  it.each([
    ['a page inside WebView2', { chrome: { webview: {} } }, 'windows'],
    ['a page in Chromium without WebView2', { chrome: {} }, 'linux'],
    ['a page in WebKitGTK', {}, 'linux'],
    ['no window at all', undefined, 'linux'],
  ])('guesses the platform of %s', (_name, target, want) => {
    expect(guessPlatform(target as Pick<Window, 'chrome'> | undefined)).toBe(want);
  });
});
