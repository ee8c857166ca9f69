import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ProfileUsage } from '../../lib/usage';
import { LangContext } from '../../lib/page';
import { UsageMeter } from './UsageMeter';

const base: ProfileUsage = {
  id: 'p',
  name: 'Work',
  appKind: 'codex-cli',
  account: { email: null, organization: null, signedIn: true },
  claude: null,
  codex: null,
  atLimit: false,
  roomPercent: null,
};
const inAnHour = new Date(Date.now() + 3600_000).toISOString();

function shown(u: ProfileUsage, lang = 'en') {
  render(
    <LangContext.Provider value={lang}>
      <UsageMeter usage={u} />
    </LangContext.Provider>,
  );
  return screen.getByTestId('usage-meter').textContent ?? '';
}

describe('UsageMeter', () => {
  it('says the binding Codex window as text, with its reset', () => {
    const text = shown({
      ...base,
      codex: {
        snapshotAt: null,
        primary: { usedPercent: 62.4, windowMinutes: 300, resetsAt: inAnHour, reset: false },
        secondary: { usedPercent: 12, windowMinutes: 10080, resetsAt: inAnHour, reset: false },
      },
    });
    expect(text).toContain('signed in');
    expect(text).toContain('62 % of the 5-hour window');
    expect(text).toContain('resets');
  });

  it('names the account and a Claude limit in each language', () => {
    const limited: ProfileUsage = {
      ...base,
      appKind: 'claude-cli',
      account: { email: 'jo@example.com', organization: 'Acme', signedIn: true },
      claude: {
        window: { input: 0, output: 0, cacheCreation: 0, cacheRead: 0, total: 0 },
        windowStartsAt: null,
        windowEndsAt: null,
        week: { input: 0, output: 0, cacheCreation: 0, cacheRead: 0, total: 0 },
        limitReached: true,
        limitResetsAt: null,
        limitResetsText: '3pm',
        lastActivityAt: null,
      },
      atLimit: true,
    };
    expect(shown(limited)).toBe('jo@example.com (Acme)limit reached · resets 3pm');
  });

  it('shows a window that has reset as reset, and nothing for a profile without records', () => {
    expect(
      shown(
        {
          ...base,
          codex: { snapshotAt: null, primary: { usedPercent: 0, windowMinutes: 300, resetsAt: null, reset: true }, secondary: null },
        },
        'ja',
      ),
    ).toContain('5 時間枠はリセット済み');
    const { container } = render(<UsageMeter usage={{ ...base, appKind: 'claude' }} />);
    expect(container.textContent).toBe('');
  });
});
