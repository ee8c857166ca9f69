import { screen, within } from '@testing-library/react';

export function toastText(): string | null {
  return document.querySelector('.toast-text')?.textContent ?? null;
}

export function toastTone(): string | null {
  return document.querySelector('.toast')?.getAttribute('data-tone') ?? null;
}

export function rowOf(name: string): HTMLElement {
  const el = screen.getByText(name, { selector: '.profile-row .row-name' }).closest('.profile-row');
  if (!(el instanceof HTMLElement)) throw new Error(`no row for ${name}`);
  return el;
}

export function rowButton(name: string, label: string | RegExp): HTMLButtonElement {
  return within(rowOf(name)).getByRole('button', { name: label }) as HTMLButtonElement;
}

export function shownNames(): string[] {
  return [...document.querySelectorAll('.profile-row .row-name')].map((e) => e.textContent ?? '');
}

export function dialogs(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>('[role="dialog"]')];
}
