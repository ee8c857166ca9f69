import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { GlobalShortcutsStatus } from '../../lib/wire';
import { FakeBridge } from '../../testing/fakeBridge';
import { renderApp, settle } from '../../testing/renderApp';

const UNAVAILABLE = 'Global shortcuts are not available on this desktop.';
const notHeld = (chord: string) => `${chord} does not work: the desktop refused it or another program holds it.`;

async function openSettings() {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Settings' })));
  await settle();
  return screen.getByRole('dialog', { name: 'Settings' });
}

describe('settings: global shortcuts on this desktop', () => {
  it.each<[string, GlobalShortcutsStatus, boolean]>([
    ['neither the portal nor key grabs work', { available: false }, true],
    ['the chords are held', { available: true }, false],
    ['the desktop has not answered', { available: null }, false],
  ])('when %s the page says so only then', async (_, status, says) => {
    const bridge = new FakeBridge().on('global_shortcuts_status', status);
    await renderApp(bridge);
    const settings = await openSettings();
    if (says) expect(settings).toHaveTextContent(UNAVAILABLE);
    else expect(settings).not.toHaveTextContent(UNAVAILABLE);
  });

  it.each<[string, GlobalShortcutsStatus, string[], string[]]>([
    [
      'the desktop holds one chord and refuses the other',
      { available: true, chords: { 'toggle-app': true, 'launch-last': false } },
      ['Shift+Super+L'],
      ['Shift+Super+P'],
    ],
    ['both are held', { available: true, chords: { 'toggle-app': true, 'launch-last': true } }, [], ['Shift+Super+P', 'Shift+Super+L']],
    [
      'one is still being asked for',
      { available: true, chords: { 'toggle-app': true, 'launch-last': null } },
      [],
      ['Shift+Super+P', 'Shift+Super+L'],
    ],
  ])('per chord: when %s the page names only the refused ones', async (_, status, named, unnamed) => {
    const bridge = new FakeBridge().on('global_shortcuts_status', status);
    await renderApp(bridge);
    const settings = await openSettings();
    for (const chord of named) expect(settings).toHaveTextContent(notHeld(chord));
    for (const chord of unnamed) expect(settings).not.toHaveTextContent(notHeld(chord));
    expect(settings).not.toHaveTextContent(UNAVAILABLE);
  });

  it('asks again after the switch, and says nothing while the shortcuts are off', async () => {
    let enabled = true;
    const bridge = new FakeBridge()
      .on('global_shortcuts_status', (): GlobalShortcutsStatus => ({ available: enabled ? false : null }))
      .on('update_preferences', (args) => {
        enabled = args.preferences.globalShortcutsEnabled;
        return args.preferences;
      });
    await renderApp(bridge);
    const settings = await openSettings();
    expect(settings).toHaveTextContent(UNAVAILABLE);
    const asked = bridge.callsOf('global_shortcuts_status').length;
    await act(async () => fireEvent.click(screen.getByRole('checkbox', { name: /Enable global shortcuts/ })));
    await settle();
    expect(bridge.callsOf('global_shortcuts_status').length).toBeGreaterThan(asked);
    expect(settings).not.toHaveTextContent(UNAVAILABLE);
  });
});
