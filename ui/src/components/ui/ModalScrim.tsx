// The dialog frame: a blurred backdrop and a card. Escape anywhere or a click on the
// backdrop calls the close action unless the dialog is locked.
import { useEffect, useRef, type ReactNode } from 'react';
import { SmallIconButton } from './Button';
import { CrossIcon } from './icons';

interface ModalScrimProps {
  label: string;
  onClose: () => void;
  locked?: boolean;
  size?: 'normal' | 'wide' | 'tour';
  children: ReactNode;
}

export function ModalScrim({ label, onClose, locked = false, size = 'normal', children }: ModalScrimProps) {
  const onCloseRef = useRef(onClose);
  const lockedRef = useRef(locked);
  onCloseRef.current = onClose;
  lockedRef.current = locked;
  const pressedOnScrim = useRef(false);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || lockedRef.current) return;
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <div
      className="scrim"
      data-testid="scrim"
      onMouseDown={(e) => {
        pressedOnScrim.current = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        // A press that began inside the card and ended outside is not a backdrop click.
        if (e.target !== e.currentTarget || !pressedOnScrim.current || lockedRef.current) return;
        onCloseRef.current();
      }}
    >
      <div
        className={`dialog dialog-${size}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}

interface DialogHeaderProps {
  title: ReactNode;
  closeLabel: string;
  onClose: () => void;
  closeDisabled?: boolean;
  extra?: ReactNode;
}

export function DialogHeader({ title, closeLabel, onClose, closeDisabled, extra }: DialogHeaderProps) {
  return (
    <div className="dialog-header">
      <h2 className="dialog-title" dir="auto">
        {title}
      </h2>
      <div className="dialog-header-tools">
        {extra}
        <SmallIconButton label={closeLabel} onClick={onClose} disabled={closeDisabled}>
          <CrossIcon />
        </SmallIconButton>
      </div>
    </div>
  );
}

export function DialogFooter({ children }: { children: ReactNode }) {
  return <div className="dialog-footer">{children}</div>;
}
