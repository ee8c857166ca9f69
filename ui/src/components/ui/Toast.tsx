import type { KeyboardEvent } from 'react';
import { splitPaths } from '../../lib/paths';
import type { ToastState } from '../../lib/useToast';
import { useErrorText, useT } from '../../lib/page';
import { CheckIcon, CrossCircleIcon, CrossIcon, InfoIcon } from './icons';

/**
 * The region stays in the page even when empty: screen readers announce only changes to a
 * live region that already existed. A click on the toast, or Escape while it has the focus,
 * dismisses it; outside its own box it takes no clicks.
 */
export function Toast({ toast, onDismiss }: { toast: ToastState | null; onDismiss: () => void }) {
  const T = useT();
  const errorText = useErrorText();
  const icon = !toast ? null : toast.tone === 'success' ? (
    <CheckIcon size={16} />
  ) : toast.tone === 'error' ? (
    <CrossCircleIcon size={16} />
  ) : (
    <InfoIcon size={16} />
  );
  const text = toast ? (toast.error !== undefined ? errorText(toast.error) : toast.text) : '';
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    // The toast's own Escape: an open dialog under it stays open.
    e.stopPropagation();
    onDismiss();
  };
  return (
    <div className="toast-region" data-testid="toast-region" role="status" aria-live="polite" aria-atomic="true">
      {toast ? (
        <div
          key={toast.id}
          className={`toast toast-${toast.tone}`}
          role={toast.tone === 'error' ? 'alert' : undefined}
          data-tone={toast.tone}
          title={toast.full ?? text}
          onClick={onDismiss}
          onKeyDown={onKeyDown}
        >
          <span className="toast-icon">{icon}</span>
          <span className="toast-text" dir="auto">
            {splitPaths(text).map((part, i) =>
              part.path ? (
                <bdi key={i} className="toast-path" title={part.path}>
                  {part.text}
                </bdi>
              ) : (
                part.text
              ),
            )}
          </span>
          {toast.action ? (
            <button
              type="button"
              className="toast-action"
              onClick={(e) => {
                // The toast's own click dismisses it; the action does that and runs.
                e.stopPropagation();
                const { run } = toast.action!;
                onDismiss();
                run();
              }}
            >
              {toast.action.label}
            </button>
          ) : null}
          <button type="button" className="toast-close" aria-label={T('dismiss')} title={T('dismiss')}>
            <CrossIcon size={14} />
          </button>
        </div>
      ) : null}
    </div>
  );
}
