import type { ToastState } from '../../lib/useToast';
import { CheckIcon, CrossCircleIcon, InfoIcon } from './icons';

export function Toast({ toast }: { toast: ToastState | null }) {
  if (!toast) return null;
  const icon =
    toast.tone === 'success' ? <CheckIcon size={16} /> : toast.tone === 'error' ? <CrossCircleIcon size={16} /> : <InfoIcon size={16} />;
  return (
    <div key={toast.id} className={`toast toast-${toast.tone}`} role={toast.tone === 'error' ? 'alert' : 'status'} data-tone={toast.tone}>
      <span className="toast-icon">{icon}</span>
      <span className="toast-text" dir="auto">
        {toast.text}
      </span>
    </div>
  );
}
