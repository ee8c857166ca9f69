// What a user does, each followed by letting the page's answers arrive.
import { act, fireEvent, screen } from '@testing-library/react';
import { settle } from './renderApp';

export async function click(el: Element) {
  await act(async () => {
    fireEvent.click(el);
  });
  await settle();
}

export async function type(el: Element, value: string) {
  await act(async () => {
    fireEvent.change(el, { target: { value } });
  });
}

export async function press(el: Element | Window, init: KeyboardEventInit & { keyCode?: number }) {
  await act(async () => {
    fireEvent.keyDown(el, init);
  });
  await settle();
}

export function dialog(name: string | RegExp): HTMLElement {
  return screen.getByRole('dialog', { name });
}

/** The page's open confirmation dialog (the newest one). */
export function confirmDialog(): HTMLElement {
  const all = [...document.querySelectorAll<HTMLElement>('[role="dialog"]')].filter((d) => d.querySelector('[data-confirm]'));
  const last = all[all.length - 1];
  if (!last) throw new Error('no confirmation dialog is open');
  return last;
}

/** Chooses the action (true) or Cancel (false) in the open confirmation dialog. */
export async function answerConfirm(yes: boolean) {
  await click(confirmDialog().querySelector(`[data-confirm="${yes ? 'accept' : 'cancel'}"]`)!);
}
