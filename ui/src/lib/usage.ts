import { fill, type TKey } from './i18n';

/** One profile's account and usage figures (profile_usage). Times are RFC 3339 UTC text. */
export interface AccountIdentity {
  email: string | null;
  organization: string | null;
  signedIn: boolean;
}

export interface TokenCounts {
  input: number;
  output: number;
  cacheCreation: number;
  cacheRead: number;
  total: number;
}

export interface ClaudeUsage {
  window: TokenCounts;
  windowStartsAt: string | null;
  windowEndsAt: string | null;
  week: TokenCounts;
  limitReached: boolean;
  limitResetsAt: string | null;
  limitResetsText: string | null;
  lastActivityAt: string | null;
}

export interface LimitWindow {
  usedPercent: number;
  windowMinutes: number | null;
  resetsAt: string | null;
  reset: boolean;
}

export interface CodexLimits {
  snapshotAt: string | null;
  primary: LimitWindow | null;
  secondary: LimitWindow | null;
}

export interface ProfileUsage {
  id: string;
  name: string;
  appKind: string;
  account: AccountIdentity;
  claude: ClaudeUsage | null;
  codex: CodexLimits | null;
  atLimit: boolean;
  roomPercent: number | null;
}

/** The Codex window that binds: the fuller of the two (the 5-hour one on a tie). */
export function bindingWindow(codex: CodexLimits): { window: LimitWindow; weekly: boolean } | null {
  const { primary, secondary } = codex;
  if (primary && (!secondary || primary.usedPercent >= secondary.usedPercent)) return { window: primary, weekly: false };
  if (secondary) return { window: secondary, weekly: true };
  return null;
}

/** "1.2M", "850k", "1.5k", "312" */
export function compactCount(n: number): string {
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
  if (n >= 10_000) return `${Math.round(n / 1_000)}k`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}k`;
  return String(n);
}

function clock(iso: string, lang: string): string {
  const at = new Date(iso);
  const soon = at.getTime() - Date.now() < 24 * 3600 * 1000;
  return at.toLocaleString(lang, soon ? { hour: '2-digit', minute: '2-digit' } : { weekday: 'short', hour: '2-digit', minute: '2-digit' });
}

/** The row's words: who the profile is signed in as, its figure, and the bar's percentage. */
export function usageParts(u: ProfileUsage, T: (k: TKey) => string, lang: string) {
  let who: string | null = null;
  if (u.account.email) who = u.account.organization ? `${u.account.email} (${u.account.organization})` : u.account.email;
  else if (u.claude || u.codex) who = u.account.signedIn ? T('usage.signedIn') : T('usage.notSignedIn');

  let figure: string | null = null;
  let percent: number | null = null;
  if (u.claude) {
    const c = u.claude;
    if (c.limitReached) {
      const when = c.limitResetsAt ? clock(c.limitResetsAt, lang) : c.limitResetsText;
      figure = when ? fill(T('usage.limitResets'), [when]) : T('usage.limitReached');
      percent = 100;
    } else if (c.windowEndsAt) {
      figure = fill(T('usage.tokensUntil'), [compactCount(c.window.total), clock(c.windowEndsAt, lang)]);
    }
  } else if (u.codex) {
    const b = bindingWindow(u.codex);
    if (b) {
      percent = Math.round(b.window.usedPercent);
      const which = b.weekly ? T('usage.week') : T('usage.fiveHours');
      if (b.window.reset) figure = fill(T('usage.windowReset'), [which]);
      else if (b.window.resetsAt) figure = fill(T('usage.percentResets'), [String(percent), which, clock(b.window.resetsAt, lang)]);
      else figure = fill(T('usage.percent'), [String(percent), which]);
    }
  }
  return { who, figure, percent };
}
