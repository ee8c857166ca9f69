// Who a profile is signed in as and how much room it has, in one line under its name: the
// figure as text (never colour alone) with its reset time.
import { bindingWindow, compactCount, type ProfileUsage } from '../../lib/usage';
import { fill } from '../../lib/i18n';
import { useLang, useT } from '../../lib/page';

function clock(iso: string, lang: string): string {
  const at = new Date(iso);
  const soon = at.getTime() - Date.now() < 24 * 3600 * 1000;
  return at.toLocaleString(lang, soon ? { hour: '2-digit', minute: '2-digit' } : { weekday: 'short', hour: '2-digit', minute: '2-digit' });
}

export function usageParts(u: ProfileUsage, T: (k: Parameters<ReturnType<typeof useT>>[0]) => string, lang: string) {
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

export function UsageMeter({ usage }: { usage: ProfileUsage | undefined }) {
  const T = useT();
  const lang = useLang();
  if (!usage) return null;
  const { who, figure, percent } = usageParts(usage, T, lang);
  if (!who && !figure) return null;
  return (
    <span className={`row-usage${usage.atLimit ? ' is-full' : ''}`} data-testid="usage-meter">
      {who ? (
        <span className="row-account" dir="auto">
          {who}
        </span>
      ) : null}
      {figure ? (
        <span className="row-meter">
          {percent !== null ? (
            <span className="meter-track" aria-hidden="true">
              <span className="meter-fill" style={{ width: `${Math.min(100, Math.max(0, percent))}%` }} />
            </span>
          ) : null}
          <span className="meter-text">{figure}</span>
        </span>
      ) : null}
    </span>
  );
}
