import { describe, expect, it } from 'vitest';
import { colorHex } from './colors';
import { appBrand, isCliKind } from './kinds';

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
});
