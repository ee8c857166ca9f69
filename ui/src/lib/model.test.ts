import { describe, expect, it } from 'vitest';
import { appBrand, colorHex, errorText, fallbackState, FALLBACK_STATE, formatBytes, guessPlatform, isCliKind } from './model';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [1_048_575, '1024.0 KiB'],
    [1_572_864, '1.5 MiB'],
    [1_610_612_736, '1.50 GiB'],
    [3_221_225_472, '3.00 GiB'],
  ])('%d bytes read %s', (n, want) => {
    expect(formatBytes(n)).toBe(want);
  });
});

describe('kinds and colours', () => {
  it.each([
    ['claude', 'claude', false],
    ['claude-cli', 'claude', true],
    ['codex', 'codex', false],
    ['codex-cli', 'codex', true],
    ['something-new', 'codex', false],
  ])('%s is brand %s, cli %s', (kind, brand, cli) => {
    expect(appBrand(kind)).toBe(brand);
    expect(isCliKind(kind)).toBe(cli);
  });

  it('maps colours, and an unknown one to gray', () => {
    expect(colorHex('gray')).toBe('#6b7280');
    expect(colorHex('orange')).toBe('#ff741a');
    expect(colorHex('teal')).toBe('#6b7280');
  });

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

describe('errorText', () => {
  it.each([
    ['profile not found', 'profile not found'],
    [new Error('io error: denied'), 'io error: denied'],
    [42, '42'],
    [null, 'null'],
  ])('%s shows as %s', (e, want) => {
    expect(errorText(e)).toBe(want);
  });
});
