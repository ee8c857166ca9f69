// The page's keyboard shortcuts: Ctrl or Command with N, "," or R, outside text fields.
import { useEffect, useRef } from 'react';

export interface ShortcutHandlers {
  newProfile(): void;
  settings(): void;
  refresh(): void;
}

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(target.type);
  }
  return target.getAttribute('contenteditable') === 'true';
}

export function useKeyboardShortcuts(handlers: ShortcutHandlers) {
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || isTextTarget(e.target)) return;
      if (e.key === 'n' || e.key === 'N') {
        e.preventDefault();
        latest.current.newProfile();
      } else if (e.key === ',') {
        e.preventDefault();
        latest.current.settings();
      } else if (e.key === 'r' || e.key === 'R') {
        // Instead of the web view's own reload.
        e.preventDefault();
        latest.current.refresh();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
