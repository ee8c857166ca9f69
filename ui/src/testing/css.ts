// Reads the page's stylesheet through the DOM's own CSS parser, so that tests can check the
// rules that decide what a user sees (stacking, narrow widths, motion).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

export interface CssRule {
  /** The media condition the rule sits in, or null at top level. */
  media: string | null;
  selectors: string[];
  style: CSSStyleDeclaration;
}

let cached: CssRule[] | null = null;

export function stylesheetRules(): CssRule[] {
  if (cached) return cached;
  const text = readFileSync(resolve(__dirname, '../styles.css'), 'utf8');
  const el = document.createElement('style');
  el.textContent = text;
  document.head.appendChild(el);
  const sheet = el.sheet;
  if (!sheet) throw new Error('stylesheet did not parse');
  const out: CssRule[] = [];
  const walk = (rules: CSSRuleList, media: string | null) => {
    for (const r of [...rules]) {
      if (r instanceof CSSMediaRule) walk(r.cssRules, r.media.mediaText);
      else if (r instanceof CSSStyleRule) out.push({ media, selectors: r.selectorText.split(',').map((s) => s.trim()), style: r.style });
    }
  };
  walk(sheet.cssRules, null);
  el.remove();
  cached = out;
  return out;
}

/** A property's last declared value for a selector, in the given media (null: top level). */
export function declared(selector: string, property: string, media: string | null = null): string {
  let value = '';
  for (const r of stylesheetRules()) {
    if (r.media !== media || !r.selectors.includes(selector)) continue;
    const v = r.style.getPropertyValue(property);
    if (v) value = v;
  }
  return value;
}
