// The page from the keyboard and for screen readers: dialogs hold and give back the focus,
// Escape leaves an input method alone, rows move with Alt+arrows and say so, a lone row
// offers no dragging, the toast region is always there, and key hints name the real keys.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { click, dialog, press } from '../testing/actions';
import { FakeBridge, linuxShellState } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { dialogs, rowButton, rowOf, shownNames } from '../testing/queries';
import { renderApp } from '../testing/renderApp';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])')];
}

describe('dialogs and the focus', () => {
  it('take the focus, keep Tab inside and give it back to what opened them', async () => {
    await renderApp();
    const gear = screen.getByRole('button', { name: 'Settings' });
    gear.focus();
    await click(gear);
    const d = dialog('Settings');
    expect(d.contains(document.activeElement)).toBe(true);

    const inside = focusables(d);
    const first = inside[0]!;
    const last = inside[inside.length - 1]!;
    last.focus();
    await press(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    await press(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);

    await press(window, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);
    expect(document.activeElement).toBe(gear);
  });

  // The create and edit dialogs put the focus in their name field as they open: the focus
  // still goes back to what opened them.
  it.each([
    ['New', () => screen.getByRole('button', { name: 'New' }), /New Profile/],
    ['Edit', () => rowOf('Work').querySelector<HTMLElement>('.row-main')!, 'Edit Profile'],
  ] as const)('%s, closed with Escape, gives the focus back to its opener', async (_l, opener, name) => {
    await renderApp(new FakeBridge().on('list_profiles', [profile({ name: 'Work' })]));
    const button = opener();
    button.focus();
    await click(button);
    expect(document.activeElement).toBe(within(dialog(name)).getByRole('textbox'));
    await press(window, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);
    expect(document.activeElement).toBe(button);
  });

  it.each([
    ['isComposing', { isComposing: true }],
    ['the IME key code', { keyCode: 229 }],
  ])('stay open on an Escape that ends a composition (%s)', async (_l, init) => {
    await renderApp();
    await click(screen.getByRole('button', { name: 'New' }));
    const input = within(dialog(/New Profile/)).getByRole('textbox');
    await press(input, { key: 'Escape', ...init });
    expect(dialogs()).toHaveLength(1);
    await press(input, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);
  });
});

describe('rows from the keyboard', () => {
  const three = () => [profile({ id: 'a', name: 'Work' }), profile({ id: 'b', name: 'Home' }), profile({ id: 'c', name: 'Side' })];

  it('Alt+↓ and Alt+↑ move the focused row, store the order, announce it and keep the focus', async () => {
    let list = three();
    const bridge = new FakeBridge()
      .on('list_profiles', () => list)
      .on('reorder_profiles', (a) => {
        list = a.orderedIds.map((id) => list.find((p) => p.id === id)!);
        return null;
      });
    await renderApp(bridge);
    const work = () => rowOf('Work').querySelector<HTMLElement>('.row-main')!;
    work().focus();
    await press(work(), { key: 'ArrowDown', altKey: true });
    expect(bridge.callsOf('reorder_profiles')[0]?.args).toEqual({ kind: 'claude', orderedIds: ['b', 'a', 'c'] });
    expect(shownNames()).toEqual(['Home', 'Work', 'Side']);
    expect(screen.getByTestId('reorder-announcement')).toHaveTextContent('Moved Work to position 2 of 3');
    expect(document.activeElement).toBe(work());

    await press(work(), { key: 'ArrowUp', altKey: true });
    await press(work(), { key: 'ArrowUp', altKey: true });
    expect(shownNames()).toEqual(['Work', 'Home', 'Side']);
    expect(bridge.callsOf('reorder_profiles')).toHaveLength(2);
    // Plain arrows move the focus, not the row.
    await press(work(), { key: 'ArrowDown' });
    expect(bridge.callsOf('reorder_profiles')).toHaveLength(2);
    expect(document.activeElement).toBe(rowOf('Home').querySelector('.row-main'));
    expect(work()).toHaveAttribute('aria-keyshortcuts', 'ArrowUp ArrowDown ArrowRight Alt+ArrowUp Alt+ArrowDown');
  });

  it('the list is one Tab stop: arrows go between rows and through a row’s actions', async () => {
    await renderApp(new FakeBridge().on('list_profiles', three()));
    const tabbable = () =>
      [...document.querySelectorAll<HTMLElement>('.profile-row button')]
        .filter((b) => b.tabIndex >= 0)
        .map((b) => b.getAttribute('aria-label'));
    expect(tabbable()).toEqual(['Edit Work']);
    const main = (name: string) => rowOf(name).querySelector<HTMLElement>('.row-main')!;
    main('Work').focus();
    await press(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(main('Home'));
    // The Tab stop follows the focus.
    expect(tabbable()).toEqual(['Edit Home']);
    await press(document.activeElement!, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(rowButton('Home', 'Launch'));
    await press(document.activeElement!, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(rowButton('Home', 'Clear Login'));
    await press(document.activeElement!, { key: 'ArrowLeft' });
    await press(document.activeElement!, { key: 'ArrowLeft' });
    expect(document.activeElement).toBe(main('Home'));
    await press(document.activeElement!, { key: 'ArrowLeft' });
    expect(document.activeElement).toBe(main('Home'));
    await press(document.activeElement!, { key: 'End' });
    expect(document.activeElement).toBe(main('Side'));
    await press(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(main('Side'));
    await press(document.activeElement!, { key: 'Home' });
    expect(document.activeElement).toBe(main('Work'));
    expect(tabbable()).toEqual(['Edit Work']);
  });

  it('a lone row shows no grip and does not move', async () => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ id: 'a', name: 'Work' })]);
    await renderApp(bridge);
    const row = rowOf('Work');
    expect(row).toHaveAttribute('draggable', 'false');
    expect(row.querySelector('.grip-draggable, [title="Drag to reorder"]')).toBeNull();
    expect(row.querySelector('.row-grip svg')).toBeNull();
    await press(row.querySelector('.row-main')!, { key: 'ArrowDown', altKey: true });
    expect(bridge.callsOf('reorder_profiles')).toHaveLength(0);
  });

  // A grip promises dragging: only rows that can be dragged show one.
  it.each([
    ['the official row', [], '.official-row'],
    ['the placeholder row', [], '.empty-row'],
    ['rows of a list of two', ['Work', 'Home'], '.profile-row'],
  ])('%s: a grip exactly when draggable', async (_l, names, selector) => {
    await renderApp(
      new FakeBridge().on(
        'list_profiles',
        names.map((name) => profile({ name })),
      ),
    );
    const rows = [...document.querySelectorAll<HTMLElement>(selector)];
    expect(rows.length).toBeGreaterThan(0);
    for (const row of rows) expect(Boolean(row.querySelector('.row-grip svg'))).toBe(row.getAttribute('draggable') === 'true');
  });
});

describe('the toast region', () => {
  it('is in the page before any toast, as a polite live region', async () => {
    await renderApp();
    const region = screen.getByTestId('toast-region');
    expect(region).toHaveAttribute('aria-live', 'polite');
    expect(region).toBeEmptyDOMElement();
    await act(async () => {
      fireEvent.click(within(document.querySelector<HTMLElement>('.toolbar')!).getByRole('button', { name: 'Refresh' }));
    });
    expect(screen.getByTestId('toast-region')).toBe(region);
    expect(region).toHaveTextContent('Refresh');
  });
});

describe('key hints', () => {
  it.each([
    ['linux', 'Ctrl+N', 'Ctrl+R', 'Shift+Super+P', 'Shift+Super+L'],
    ['windows', 'Ctrl+N', 'Ctrl+R', 'Shift+Win+P', 'Shift+Win+L'],
    // A platform the page does not know: the Linux names.
    ['freebsd', 'Ctrl+N', 'Ctrl+R', 'Shift+Super+P', 'Shift+Super+L'],
  ])('name the keys of %s', async (platform, create, refresh, toggle, launchLast) => {
    const bridge = new FakeBridge().on('get_shell_state', { ...linuxShellState(), platform });
    await renderApp(bridge);
    expect(screen.getByRole('button', { name: 'New' })).toHaveAttribute('title', `New  (${create})`);
    expect(within(document.querySelector<HTMLElement>('.toolbar')!).getByRole('button', { name: 'Refresh' })).toHaveAttribute(
      'title',
      `Refresh  (${refresh})`,
    );
    await click(screen.getByRole('button', { name: 'Settings' }));
    expect(dialog('Settings').querySelector('.check-row-detail')).toHaveTextContent(
      `${toggle} · Toggle main window · ${launchLast} · Launch most recent profile`,
    );
  });
});
