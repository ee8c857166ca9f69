// The update flow against checks that overlap it: a download owns the dialog until it
// ends, and the dialog opens only from the settings button.
import { act, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, dialog } from '../testing/actions';
import { deferred, FakeBridge, type Deferred } from '../testing/fakeBridge';
import { dialogs, toastText } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import type { UpdateInfo } from '../lib/wire';

const release: UpdateInfo = { version: '1.2.0', currentVersion: '1.1.5', body: '', date: null };

/** Each check waits for its own answer, given by the test in order. */
function pendingChecks(bridge: FakeBridge): Deferred<UpdateInfo | null>[] {
  const answers: Deferred<UpdateInfo | null>[] = [];
  bridge.on('check_for_update', () => {
    const d = deferred<UpdateInfo | null>();
    answers.push(d);
    return d.promise;
  });
  return answers;
}

async function answer(d: Deferred<UpdateInfo | null> | undefined, value: UpdateInfo | null | Error) {
  await act(async () => (value instanceof Error ? d!.reject(value) : d!.resolve(value)));
  await settle();
}

async function trayCheck(bridge: FakeBridge) {
  await act(async () => bridge.emit('tray-action', { kind: 'check-updates', payload: null }));
  await settle();
}

async function settingsCheck() {
  if (!screen.queryByRole('dialog', { name: 'Settings' })) await click(screen.getByRole('button', { name: 'Settings' }));
  await click(within(dialog('Settings')).getByRole('button', { name: 'Check for updates' }));
}

describe('update races', () => {
  // The silent check after start stays out of the way: only the checks a test makes run.
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ['finds nothing', null],
    ['finds the release again', release],
    ['fails', new Error('network unreachable')],
  ] as const)('a tray check that %s during a download leaves the download and its locked dialog alone', async (_l, result) => {
    const install = deferred<null>();
    const bridge = new FakeBridge().on('install_update', () => install.promise).on('restart_app', null);
    const checks = pendingChecks(bridge);
    await renderApp(bridge);
    await settingsCheck();
    await answer(checks[0], release);
    await trayCheck(bridge);
    await click(within(dialog(/Update available/)).getByRole('button', { name: 'Download and install' }));

    await answer(checks[1], result);
    const u = dialog('Update available · v1.2.0');
    const primary = u.querySelector<HTMLButtonElement>('.dialog-footer .btn-primary')!;
    expect(primary).toBeDisabled();
    expect(primary).toHaveTextContent('Checking for updates…');
    expect(screen.getByTestId('update-status')).toHaveTextContent('Checking for updates…');
    expect(toastText()).toBeNull();

    await act(async () => install.resolve(null));
    await settle();
    expect(bridge.callsOf('install_update')).toHaveLength(1);
    expect(bridge.callsOf('restart_app')).toHaveLength(1);
  });

  it('a check that finds nothing closes the dialog for good: a later tray find does not bring it back', async () => {
    const bridge = new FakeBridge();
    const checks = pendingChecks(bridge);
    await renderApp(bridge);
    await settingsCheck();
    await answer(checks[0], release);
    expect(dialogs()).toHaveLength(2);

    await trayCheck(bridge);
    await answer(checks[1], null);
    expect(screen.queryByRole('dialog', { name: /Update available/ })).toBeNull();

    await trayCheck(bridge);
    await answer(checks[2], release);
    expect(screen.queryByRole('dialog', { name: /Update available/ })).toBeNull();
    expect(screen.getByTestId('update-status')).toHaveTextContent('Update available · v1.2.0');

    // Asked for from settings, it opens.
    await settingsCheck();
    await answer(checks[3], release);
    expect(dialog('Update available · v1.2.0')).toBeInTheDocument();
  });

  it('"Check for updates" waits for the check under way', async () => {
    const bridge = new FakeBridge();
    const checks = pendingChecks(bridge);
    await renderApp(bridge);
    await settingsCheck();
    // The button says what it waits for.
    const button = within(dialog('Settings')).getByRole('button', { name: 'Checking for updates…' });
    expect(button).toBeDisabled();
    await click(button);
    expect(checks).toHaveLength(1);
    await answer(checks[0], null);
    expect(button).toBeEnabled();
    expect(button).toHaveTextContent('Check for updates');
  });
});
