import type { ReactNode } from 'react';

export type BadgeTone = 'running' | 'muted' | 'error';

export function Badge({ tone, children }: { tone: BadgeTone; children: ReactNode }) {
  return (
    <span className={`badge badge-${tone}`}>
      {tone !== 'muted' ? <span className="badge-dot" aria-hidden="true" /> : null}
      <span className="badge-text">{children}</span>
    </span>
  );
}
