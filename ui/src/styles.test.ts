// The stylesheet rules that decide whether a user can read, reach and tell things apart.
import { describe, expect, it } from 'vitest';
import { declared, stylesheetRules } from './testing/css';

const NARROW = '(max-width: 1080px)';

/** The two sides of a light-dark(light, dark) value, split at its top-level comma. */
function lightDark(value: string): [string, string] | [] {
  const inner = /^light-dark\((.*)\)$/.exec(value.trim())?.[1];
  if (inner === undefined) return [];
  let depth = 0;
  for (let i = 0; i < inner.length; i++) {
    if (inner[i] === '(') depth++;
    else if (inner[i] === ')') depth--;
    else if (inner[i] === ',' && depth === 0) return [inner.slice(0, i).trim(), inner.slice(i + 1).trim()];
  }
  return [];
}

describe('stylesheet', () => {
  it('scrolls a tall dialog in its body, so that the header and the footer stay in view', () => {
    expect(declared('.dialog', 'overflow')).toBe('hidden');
    expect(declared('.dialog', 'display')).toBe('flex');
    expect(declared('.dialog', 'flex-direction')).toBe('column');
    // The edit and create dialogs put a form between the card and the body.
    expect(declared('.dialog > form', 'display')).toBe('flex');
    expect(declared('.dialog > form', 'min-height')).toBe('0');
    expect(declared('.dialog-body', 'overflow-y')).toBe('auto');
    expect(declared('.dialog-body', 'min-height')).toBe('0');
    expect(declared('.dialog-footer', 'flex-shrink')).toBe('0');
  });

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

  it('keeps the room the toast needs free at the bottom of every dialog backdrop', () => {
    const px = (v: string) => Number(/^(-?[\d.]+)px$/.exec(v.trim())?.[1] ?? NaN);
    const room = px(declared(':root', '--toast-room'));
    const padding = px(declared('.toast', 'padding').split(/\s+/)[0]!);
    const lines = Number(declared('.toast-text', '-webkit-line-clamp'));
    const text = lines * px(declared('.toast-text', 'line-height'));
    const tallest = Math.max(text, px(declared('.toast-close', 'height')));
    // Offset, padding, border (1px each side) and the tallest of the text and the close button.
    expect(px(declared('.toast-region', 'bottom')) + 2 * padding + 2 + tallest).toBeLessThanOrEqual(room);
    expect(declared('.scrim', 'padding-bottom')).toBe('var(--toast-room)');
    expect(declared('.dialog', 'max-height')).toContain('var(--toast-room)');
  });

  it('gives the badges their own colours in the dark theme, each written once beside its light one', () => {
    for (const tone of ['running', 'muted', 'error']) {
      for (const part of ['fg', 'bg']) {
        const token = `--badge-${tone}-${part}`;
        expect(declared(`.badge-${tone}`, part === 'fg' ? 'color' : 'background')).toBe(`var(${token})`);
        const [light, dark] = lightDark(declared(':root', token));
        expect(light, token).toBeTruthy();
        expect(dark, token).not.toBe(light);
      }
    }
  });

  it('lets the root choose the side of every themed colour: both for the system theme, one for a chosen theme', () => {
    expect(declared(':root', 'color-scheme')).toBe('light dark');
    expect(declared(":root[data-theme='light']", 'color-scheme')).toBe('light');
    expect(declared(":root[data-theme='dark']", 'color-scheme')).toBe('dark');
    // A token redeclared under a theme selector or a media query would be a second copy to keep in step.
    const redeclared = stylesheetRules().filter(
      (r) =>
        r.selectors.some((s) => s.startsWith(':root')) &&
        (r.media !== null || r.selectors.some((s) => s.includes('data-theme'))) &&
        /--[\w-]+\s*:/.test(r.style.cssText),
    );
    expect(redeclared.map((r) => r.selectors.join(', '))).toEqual([]);
  });

  it('lines up the status and action columns of every row, wide and narrow, and the diagnostics badges', () => {
    for (const media of [null, NARROW]) {
      const tracks = declared('.row', 'grid-template-columns', media).split(/\s+(?![^(]*\))/);
      // Each row is its own grid: only fixed lengths end every row's columns at one x.
      expect(tracks[3], String(media)).toMatch(/^\d+px$/);
      expect(tracks[4], String(media)).toMatch(/^\d+px$/);
    }
    expect(declared('.diag-item', 'grid-template-columns').split(/\s+(?![^(]*\))/)[0]).toMatch(/^\d+px$/);
  });

  it('keeps the toolbar in view over a long list, on the page background', () => {
    expect(declared('.toolbar', 'position')).toBe('sticky');
    expect(Number.parseFloat(declared('.toolbar', 'top'))).toBe(0);
    expect(declared('.toolbar', 'background')).toBe('var(--bg)');
    expect(Number(declared('.toolbar', 'z-index'))).toBeLessThan(Number(declared('.scrim', 'z-index')));
  });

  it('draws a history entry on one line, its message cut with an ellipsis', () => {
    expect(declared('.history-item', 'flex-wrap')).toBe('nowrap');
    expect(declared('.history-item', 'white-space')).toBe('nowrap');
    expect(declared('.history-message', 'text-overflow')).toBe('ellipsis');
    expect(declared('.history-message', 'overflow')).toBe('hidden');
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
      expect(
        names.filter((f) => apple.includes(f)),
        where,
      ).toEqual([]);
      expect(names.includes('Noto Sans SC'), where).toBe(where.includes('zh'));
      expect(names.includes('Segoe UI'), where).toBe(where.startsWith('windows'));
    }
    expect(families(declared(':root', '--font-mono')).filter((f) => apple.includes(f))).toEqual([]);
  });
});
