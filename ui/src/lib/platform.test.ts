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
    [
      'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0',
      'windows',
    ],
    ['Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', 'linux'],
    ['', 'linux'],
  ])('guesses the platform of %j as %s', (ua, want) => {
    expect(guessPlatform(ua)).toBe(want);
  });
});
