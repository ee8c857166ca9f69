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

  it('names on Linux no font family the system may lack, and Windows faces only under its platform', () => {
    // A family the system lacks is a failed lookup per weight drawn: a slower first frame.
    const generic = new Set(['sans-serif', 'serif', 'monospace', 'system-ui']);
    const families = (v: string) => v.split(',').map((f) => f.trim().replace(/^['"]|['"]$/g, ''));
    for (const r of stylesheetRules()) {
      const font = r.style.getPropertyValue('font-family');
      if (font) expect(font, r.selectors.join(', ')).toMatch(/^(inherit|var\(--font-(ui|mono)\))$/);
    }
    expect(families(declared(':root', '--font-ui')).every((f) => generic.has(f))).toBe(true);
    expect(families(declared(':root', '--font-mono')).every((f) => generic.has(f))).toBe(true);
    for (const selector of [":root[data-platform='windows']", ":root[data-platform='windows']:lang(zh)", ":root[data-platform='windows']:lang(ja)"]) {
      expect(families(declared(selector, '--font-ui')).at(-1), selector).toBe('sans-serif');
    }
  });
});
