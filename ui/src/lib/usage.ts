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
