import type { ToastState } from '../../lib/useToast';
import { CheckIcon, CrossCircleIcon, InfoIcon } from './icons';

/**
 * The region stays in the page even when empty: screen readers announce only changes to a
 * live region that already existed.
 */
export function Toast({ toast }: { toast: ToastState | null }) {
  const icon = !toast ? null : toast.tone === 'success' ? (
    <CheckIcon size={16} />
  ) : toast.tone === 'error' ? (
    <CrossCircleIcon size={16} />
  ) : (
    <InfoIcon size={16} />
  );
  return (
    <div className="toast-region" data-testid="toast-region" role="status" aria-live="polite" aria-atomic="true">
      {toast ? (
        <div key={toast.id} className={`toast toast-${toast.tone}`} role={toast.tone === 'error' ? 'alert' : undefined} data-tone={toast.tone}>
          <span className="toast-icon">{icon}</span>
          <span className="toast-text" dir="auto">
            {toast.text}
          </span>
        </div>
      ) : null}
    </div>
  );
}
