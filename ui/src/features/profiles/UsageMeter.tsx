// Who a profile is signed in as and how much room it has, in one line under its name: the
// figure as text (never colour alone) with its reset time.
import { usageParts, type ProfileUsage } from '../../lib/usage';
import { useLang, useT } from '../../lib/page';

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
