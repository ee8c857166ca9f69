// A request finishes in the dialog that sent it: a late answer closes only that dialog, the
// create shows its progress and cannot be sent twice, and a half-done edit shows what was
// stored.
import { act, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { click, dialog, press, type } from '../testing/actions';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { dialogs, rowOf, shownNames, toastText } from '../testing/queries';
import { renderApp } from '../testing/renderApp';
import type { Profile } from '../lib/wire';

const MiB = 1024 * 1024;

describe('a late completion', () => {
  it('of a create closes only the dialog that sent it', async () => {
    const answer = deferred<Profile>();
    const bridge = new FakeBridge().on('create_profile', () => answer.promise);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    await type(within(dialog(/New Profile/)).getByRole('textbox'), 'First');
    await click(within(dialog(/New Profile/)).getByRole('button', { name: /Create/ }));
    await click(within(dialog(/New Profile/)).getAllByRole('button', { name: 'Cancel' })[1]!);
    expect(dialogs()).toHaveLength(0);

    await click(screen.getByRole('button', { name: 'New' }));
    const input = within(dialog(/New Profile/)).getByRole('textbox');
    expect(input).toHaveValue('');
    await type(input, 'Second, half typed');
    await act(async () => answer.resolve(profile({ name: 'First' })));
    await press(window, { key: 'Shift' });

    expect(toastText()).toBe('Created · First');
    expect(dialogs()).toHaveLength(1);
    expect(within(dialog(/New Profile/)).getByRole('textbox')).toHaveValue('Second, half typed');
  });

  it('of an edit closes only the dialog that sent it', async () => {
    const work = profile({ name: 'Work' });
    const home = profile({ name: 'Home' });
    const renamed = deferred<Profile>();
    const bridge = new FakeBridge().on('list_profiles', [work, home]).on('rename_profile', () => renamed.promise);
    await renderApp(bridge);
    await click(within(rowOf('Work')).getByRole('button', { name: /Work/ }));
    await type(within(dialog('Edit Profile')).getByRole('textbox'), 'Job');
    await click(within(dialog('Edit Profile')).getByRole('button', { name: 'Save' }));
    await press(window, { key: 'Escape' });
    expect(dialogs()).toHaveLength(0);

    await click(within(rowOf('Home')).getByRole('button', { name: /Home/ }));
    await type(within(dialog('Edit Profile')).getByRole('textbox'), 'House');
    await act(async () => renamed.resolve({ ...work, name: 'Job' }));
    await press(window, { key: 'Shift' });

    expect(toastText()).toBe('Saved');
    expect(within(dialog('Edit Profile')).getByRole('textbox')).toHaveValue('House');
  });
});

describe('a create that imports', () => {
  it('shows it is under way, cannot be sent twice and shows the bytes copied against the total', async () => {
    const answer = deferred<Profile>();
    const bridge = new FakeBridge().on('create_profile', () => answer.promise);
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    const d = dialog(/New Profile/);
    await type(within(d).getByRole('textbox'), 'Work');
    await click(within(d).getByRole('checkbox'));
    const button = within(d).getByRole('button', { name: 'Create' });
    await click(button);

    expect(button).toBeDisabled();
    expect(button).toHaveTextContent('Creating…');
    expect(button.querySelector('.spinner')).not.toBeNull();
    await act(async () => {
      button.closest('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    });
    expect(bridge.callsOf('create_profile')).toHaveLength(1);

    const bar = within(d).getByRole('progressbar', { name: 'Copying data from the official app…' });
    expect(bar).not.toHaveAttribute('value');
    await act(async () => bridge.emit('profile-import-progress', { copied: 50 * MiB, total: 200 * MiB }));
    expect(bar).toHaveAttribute('value', String(50 * MiB));
    expect(bar).toHaveAttribute('max', String(200 * MiB));
    expect(within(d).getByTestId('import-progress-text')).toHaveTextContent('50.0 MiB / 200.0 MiB');

    await act(async () => answer.resolve(profile({ name: 'Work' })));
    await press(window, { key: 'Shift' });
    expect(dialogs()).toHaveLength(0);
    expect(toastText()).toBe('Created · Work');
  });

  it('cancelling while it copies asks the back-end to stop, and says nothing was created', async () => {
    const answer = deferred<Profile>();
    const bridge = new FakeBridge()
      .on('create_profile', () => answer.promise)
      .on('cancel_import', () => {
        answer.reject(new Error('import cancelled'));
        return null;
      });
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    const d = dialog(/New Profile/);
    await type(within(d).getByRole('textbox'), 'Work');
    await click(within(d).getByRole('checkbox'));
    await click(within(d).getByRole('button', { name: 'Create' }));
    // The footer's Cancel (the header's close button carries the same name).
    await click(within(d).getAllByRole('button', { name: 'Cancel' }).at(-1)!);
    expect(bridge.callsOf('cancel_import')).toHaveLength(1);
    expect(dialogs()).toHaveLength(0);
    expect(toastText()).toBe('Import cancelled · nothing was created');
    expect(toastText()).not.toContain('Created');
  });

  it('cancelling a create without an import sends no cancel', async () => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    await click(
      within(dialog(/New Profile/))
        .getAllByRole('button', { name: 'Cancel' })
        .at(-1)!,
    );
    expect(bridge.callsOf('cancel_import')).toHaveLength(0);
  });

  it('a failed create makes the button pressable again and drops the bar', async () => {
    const bridge = new FakeBridge().fail('create_profile', 'io error: disk full');
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'New' }));
    const d = dialog(/New Profile/);
    await type(within(d).getByRole('textbox'), 'Work');
    await click(within(d).getByRole('checkbox'));
    await click(within(d).getByRole('button', { name: 'Create' }));
    expect(toastText()).toBe('io error: disk full');
    expect(within(d).getByRole('button', { name: 'Create' })).toBeEnabled();
    expect(within(d).queryByRole('progressbar')).toBeNull();
  });
});

describe('a half-done edit', () => {
  it('reloads the list when the rename was stored but the colour failed', async () => {
    const work = profile({ name: 'Work' });
    let stored: Profile[] = [work];
    const bridge = new FakeBridge()
      .on('list_profiles', () => stored)
      .on('rename_profile', (a) => {
        stored = [{ ...work, name: a.name }];
        return stored[0]!;
      })
      .fail('update_profile_color', 'io error: disk full');
    await renderApp(bridge);
    await click(within(rowOf('Work')).getByRole('button', { name: /Work/ }));
    const d = dialog('Edit Profile');
    await type(within(d).getByRole('textbox'), 'Job');
    await click(within(d).getByRole('button', { name: 'purple' }));
    await click(within(d).getByRole('button', { name: 'Save' }));
    expect(toastText()).toBe('io error: disk full');
    expect(shownNames()).toEqual(['Job']);
  });
});
