// The stylesheet rules that decide whether a user can read, reach and tell things apart.
import { describe, expect, it } from 'vitest';
import { declared, stylesheetRules } from './testing/css';

const NARROW = '(max-width: 1080px)';

describe('stylesheet', () => {
  it('stacks the toast region above every dialog backdrop', () => {
    const scrim = Number(declared('.scrim', 'z-index'));
    expect(scrim).toBeGreaterThan(0);
    expect(Number(declared('.toast-region', 'z-index'))).toBeGreaterThan(scrim);
    expect(declared('.toast-region', 'position')).toBe('fixed');
  });

  it('keeps the row actions at the window minimum width, with compact launch and stop buttons', () => {
    const hiding = stylesheetRules().filter(
      (r) =>
        r.media === NARROW &&
        r.selectors.some((s) => s.includes('row-actions')) &&
        (r.style.getPropertyValue('display') === 'none' || r.style.getPropertyValue('visibility') === 'hidden'),
    );
    expect(hiding).toEqual([]);
    expect(declared('.btn-compact .btn-label', 'display', NARROW)).toBe('none');
    // Grip, avatar, name, status and the actions each keep a column.
    expect(declared('.row', 'grid-template-columns', NARROW).split(/\s+(?![^(]*\))/)).toHaveLength(5);
  });

  it('gives the active CLI tag its colours only under the active switch', () => {
    const inactive = declared('.cli-tag', 'background');
    const active = declared('.switch-on .cli-tag', 'background');
    expect(active).toBe('var(--text)');
    expect(inactive).not.toBe('');
    expect(inactive).not.toBe(active);
    expect(declared('.cli-tag', 'color')).not.toBe(declared('.switch-on .cli-tag', 'color'));
  });

  it('turns animations and transitions off for reduced motion', () => {
    const media = '(prefers-reduced-motion: reduce)';
    expect(declared('*', 'animation-duration', media)).toBe('0.01ms');
    expect(declared('*', 'transition-duration', media)).toBe('0.01ms');
  });

  it('names only font families the platform can have, and the Chinese face only for Chinese pages', () => {
    // A family the system lacks is a failed lookup per weight drawn: a slower first frame.
    const families = (v: string) => v.split(',').map((f) => f.trim().replace(/^['"]|['"]$/g, ''));
    for (const r of stylesheetRules()) {
      const font = r.style.getPropertyValue('font-family');
      if (font) expect(font, r.selectors.join(', ')).toMatch(/^(inherit|var\(--font-(ui|mono)\))$/);
    }
    const apple = ['-apple-system', 'BlinkMacSystemFont', 'SF Pro Display', 'Helvetica Neue', 'ui-monospace', 'SFMono-Regular', 'Menlo'];
    const stacks: Record<string, string> = {
      ':root': declared(':root', '--font-ui'),
      ':root:lang(zh)': declared(':root:lang(zh)', '--font-ui'),
      windows: declared(":root[data-platform='windows']", '--font-ui'),
      'windows zh': declared(":root[data-platform='windows']:lang(zh)", '--font-ui'),
    };
    for (const [where, stack] of Object.entries(stacks)) {
      const names = families(stack);
      expect(names.at(-1), where).toBe('sans-serif');
      expect(names.filter((f) => apple.includes(f)), where).toEqual([]);
      expect(names.includes('Noto Sans SC'), where).toBe(where.includes('zh'));
      expect(names.includes('Segoe UI'), where).toBe(where.startsWith('windows'));
    }
    expect(families(declared(':root', '--font-mono')).filter((f) => apple.includes(f))).toEqual([]);
  });
});
