import { render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadStartupAnswers, STARTUP_COMMANDS } from '../lib/startup';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { shownNames, toastText } from '../testing/queries';
import { settle } from '../testing/renderApp';
import { App } from './App';

const startupCalls = (bridge: FakeBridge) => bridge.calls.filter((c) => (STARTUP_COMMANDS as readonly string[]).includes(c.cmd));

describe('start-up answers', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('asks for everything at once and draws the list in the very first render, asking nothing again', async () => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ id: 'a', name: 'Work' }), profile({ id: 'b', name: 'Home' })]);
    const pending = loadStartupAnswers(bridge);
    // All four are on their way before any has answered: no chain of round trips.
    expect(bridge.calls.map((c) => c.cmd)).toEqual([...STARTUP_COMMANDS]);
    const startup = await pending;

    render(<App bridge={bridge} startup={startup} languageTag="en-US" />);
    expect(shownNames()).toEqual(['Work', 'Home']);
    // The stylesheet's font choice follows the platform from the first frame on.
    expect(document.documentElement.dataset.platform).toBe('linux');
    await settle();
    expect(startupCalls(bridge)).toHaveLength(4);
    // An answer is used once: a second look (a remount) asks the back-end again.
    expect(startup.take('list_profiles')).toBeUndefined();
  });

  it('leaves a failed answer to its view, which asks again and reports the error as before', async () => {
    let attempts = 0;
    const bridge = new FakeBridge().on('list_profiles', () => {
      attempts += 1;
      throw new Error(`profiles.json unreadable (${attempts})`);
    });
    const startup = await loadStartupAnswers(bridge);
    render(<App bridge={bridge} startup={startup} languageTag="en-US" />);
    await settle();
    expect(attempts).toBe(2);
    expect(toastText()).toContain('profiles.json unreadable (2)');
  });

  it('does not wait past its limit for a slow answer: that view asks again itself', async () => {
    vi.useFakeTimers();
    const slow = deferred<never[]>();
    const bridge = new FakeBridge().on('list_installed_apps', () => slow.promise);
    let startup: Awaited<ReturnType<typeof loadStartupAnswers>> | undefined;
    void loadStartupAnswers(bridge, 300).then((s) => {
      startup = s;
    });
    await vi.advanceTimersByTimeAsync(299);
    expect(startup).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(startup?.take('list_profiles')).toEqual([]);
    // The late answer is not taken up: the view will have asked for its own by then.
    slow.resolve([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(startup?.take('list_installed_apps')).toBeUndefined();
  });
});
