// The dialog frame: a blurred backdrop and a card. Escape anywhere or a click on the
// backdrop calls the close action unless the dialog is locked. While open, the dialog holds
// the keyboard: it takes the focus, keeps Tab inside, and gives the focus back on closing.
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { SmallIconButton } from './Button';
import { CrossIcon } from './icons';

interface ModalScrimProps {
  label: string;
  onClose: () => void;
  locked?: boolean;
  size?: 'normal' | 'wide' | 'tour';
  /** A question over other dialogs: Escape is its own. */
  question?: boolean;
  children: ReactNode;
}

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

// The open questions (dialogs drawn with `question`): while one is open, Escape answers it and
// closes no other dialog (a question asked over the edit dialog closes itself, not both).
const openQuestions: object[] = [];

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

export function ModalScrim({ label, onClose, locked = false, size = 'normal', question = false, children }: ModalScrimProps) {
  const onCloseRef = useRef(onClose);
  const lockedRef = useRef(locked);
  onCloseRef.current = onClose;
  lockedRef.current = locked;
  const pressedOnScrim = useRef(false);
  const card = useRef<HTMLDivElement>(null);
  // Taken at the first render, before a field with autoFocus inside the dialog takes the
  // focus: by the time effects run, the active element is that field.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    const self = {};
    if (question) openQuestions.push(self);
    // A field with autoFocus has taken the focus already; otherwise the first control.
    const root = card.current;
    if (root && !root.contains(document.activeElement)) (focusables(root)[0] ?? root).focus();

    const onKey = (e: KeyboardEvent) => {
      // Escape that ends an input method's composition belongs to the composition.
      if (e.key !== 'Escape' || e.isComposing || e.keyCode === 229) return;
      if (lockedRef.current) return;
      if (openQuestions.length > 0 && openQuestions[openQuestions.length - 1] !== self) return;
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      if (question) openQuestions.splice(openQuestions.indexOf(self), 1);
      // Back to what opened the dialog, if it is still there and nothing else took over.
      if (opener && opener.isConnected && (document.activeElement === document.body || document.activeElement === null)) opener.focus();
    };
  }, [opener, question]);

  const trapTab = (e: ReactKeyboardEvent) => {
    if (e.key !== 'Tab' || !card.current) return;
    const list = focusables(card.current);
    if (list.length === 0) {
      e.preventDefault();
      return;
    }
    const first = list[0]!;
    const last = list[list.length - 1]!;
    const active = document.activeElement;
    if (e.shiftKey && (active === first || !card.current.contains(active))) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (active === last || !card.current.contains(active))) {
      e.preventDefault();
      first.focus();
    }
  };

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
        ref={card}
        className={`dialog dialog-${size}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onKeyDown={trapTab}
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
