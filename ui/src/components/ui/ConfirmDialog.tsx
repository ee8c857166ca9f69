// The page's own yes/no question, in the dialog frame of every other dialog. Cancel is the
// default (it has the focus, Enter on it cancels, and Escape or the backdrop cancel too); the
// action that destroys something is drawn in the danger style.
import type { ConfirmRequest } from '../../lib/page';
import { GhostButton, PrimaryButton } from './Button';
import { DialogFooter, ModalScrim } from './ModalScrim';

export function ConfirmDialog({
  request,
  cancelLabel,
  onAnswer,
}: {
  request: ConfirmRequest;
  cancelLabel: string;
  onAnswer: (yes: boolean) => void;
}) {
  return (
    <ModalScrim label={request.title} onClose={() => onAnswer(false)} question>
      <div className="dialog-header">
        <h2 className="dialog-title" dir="auto">
          {request.title}
        </h2>
      </div>
      <div className="dialog-body confirm-body">
        {request.detail ? (
          <p className="confirm-detail" dir="auto">
            {request.detail}
          </p>
        ) : null}
        {request.message ? <p className="confirm-message">{request.message}</p> : null}
      </div>
      <DialogFooter>
        <GhostButton autoFocus data-confirm="cancel" onClick={() => onAnswer(false)}>
          {cancelLabel}
        </GhostButton>
        <PrimaryButton danger={request.danger} data-confirm="accept" onClick={() => onAnswer(true)}>
          {request.confirmLabel}
        </PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
