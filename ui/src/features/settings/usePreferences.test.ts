import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../testing/fakeBridge';
import { DEFAULT_PREFERENCES, type Preferences } from '../../lib/wire';
import { usePreferences } from './usePreferences';

async function mounted(bridge: FakeBridge) {
  const flashError = vi.fn();
  const hook = renderHook(() => usePreferences(bridge, flashError, 'en-US'));
  await waitFor(() => expect(hook.result.current.loaded).toBe(true));
  return { flashError, ...hook };
}

describe('preferences', () => {
  it('changes made back to back build on each other before any render', async () => {
    const bridge = new FakeBridge();
    const { result } = await mounted(bridge);
    const set = result.current.setPreference;
    await act(async () => {
      await set('theme', 'dark');
      await set('autoPurgeCacheOnStop', true);
    });
    const sent = bridge.callsOf('update_preferences').map((c) => c.args.preferences as Preferences);
    expect(sent[1]).toMatchObject({ theme: 'dark', autoPurgeCacheOnStop: true });
    expect(result.current.prefs).toMatchObject({ theme: 'dark', autoPurgeCacheOnStop: true });
    expect(result.current.current()).toBe(result.current.prefs);
  });

  it.each([
    ['stores it as sent', (a: { preferences: Preferences }) => a.preferences, 'dark', 0],
    ['stores something else', (a: { preferences: Preferences }) => ({ ...a.preferences, theme: 'light' as const }), 'light', 0],
    [
      'refuses it',
      () => {
        throw new Error('io error: read-only');
      },
      'system',
      1,
    ],
  ])('when the back-end %s, the page shows what is stored', async (_l, answer, theme, errors) => {
    const bridge = new FakeBridge().on('get_preferences', { ...DEFAULT_PREFERENCES, language: 'en' }).on('update_preferences', answer);
    const { result, flashError } = await mounted(bridge);
    await act(() => result.current.setPreference('theme', 'dark'));
    expect(result.current.prefs.theme).toBe(theme);
    expect(document.documentElement.dataset.theme).toBe(theme);
    expect(flashError).toHaveBeenCalledTimes(errors);
  });

  it('counts as loaded after a failed load and keeps the language of the web view', async () => {
    const bridge = new FakeBridge().fail('get_preferences', 'serialization error');
    const flashError = vi.fn();
    const { result } = renderHook(() => usePreferences(bridge, flashError, 'ja-JP'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.prefs.language).toBe('ja');
    expect(document.documentElement.lang).toBe('ja');
    expect(flashError).not.toHaveBeenCalled();
  });
});
