import { describe, expect, it } from 'vitest';
import { appBrand, colorHex, errorText, FALLBACK_STATE, formatBytes, isCliKind } from './model';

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

  it('falls back to four macOS descriptors that support wrappers', () => {
    expect(FALLBACK_STATE.apps.map((a) => a.kind)).toEqual(['claude', 'claude-cli', 'codex', 'codex-cli']);
    expect(FALLBACK_STATE.apps.every((a) => a.platformSupport.supportsWrappers)).toBe(true);
    expect(FALLBACK_STATE.apps[1]?.installCommand).toBe('npm install -g @anthropic-ai/claude-code');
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
