import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../testing/fakeBridge';
import { useShellEvents, type ShellEventHandlers } from './useShellEvents';

function handlers(lastId: string | null = null): ShellEventHandlers {
  return { lastLaunchedProfileId: () => lastId, launchProfile: vi.fn(), checkForUpdates: vi.fn(), importBusy: vi.fn() };
}

describe('shell events', () => {
  it('are answered by the handlers of the latest render', async () => {
    const bridge = new FakeBridge();
    const first = handlers('a');
    const { rerender } = renderHook((h: ShellEventHandlers) => useShellEvents(bridge, h), { initialProps: first });
    const latest = handlers('b');
    rerender(latest);
    await act(async () => {
      bridge.emit('global-shortcut', 'launch-last');
      bridge.emit('tray-action', { kind: 'check-updates', payload: null });
      bridge.emit('profile-import-busy', true);
    });
    expect(latest.launchProfile).toHaveBeenCalledWith('b');
    expect(latest.checkForUpdates).toHaveBeenCalledOnce();
    expect(latest.importBusy).toHaveBeenCalledOnce();
    for (const fn of [first.launchProfile, first.checkForUpdates, first.importBusy]) expect(fn).not.toHaveBeenCalled();
  });

  it('are no longer heard once the page is gone', async () => {
    const bridge = new FakeBridge();
    const h = handlers('a');
    const { unmount } = renderHook(() => useShellEvents(bridge, h));
    unmount();
    await act(async () => {
      bridge.emit('global-shortcut', 'launch-last');
      bridge.emit('tray-action', { kind: 'launch-profile', payload: 'a' });
      bridge.emit('profile-import-busy', true);
    });
    expect(bridge.callsOf('show_window')).toHaveLength(0);
    for (const fn of [h.launchProfile, h.checkForUpdates, h.importBusy]) expect(fn).not.toHaveBeenCalled();
  });
});
