import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { shownNames } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import type { Profile } from '../lib/wire';

// Counts how often each row draws: every row draws its avatar once per render.
const renders = vi.hoisted(() => new Map<string, number>());
vi.mock('../components/ui/Avatar', () => ({
  Avatar: ({ name }: { name: string }) => {
    renders.set(name, (renders.get(name) ?? 0) + 1);
    return <span className="avatar">{name.slice(0, 1)}</span>;
  },
}));

const base = () => [profile({ id: 'a', name: 'Work' }), profile({ id: 'b', name: 'Home' }), profile({ id: 'c', name: 'Side' })];

async function tick(ms = 4000) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  await settle();
}

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('running poll', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    renders.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    setVisibility('visible');
  });

  it('redraws no row on an unchanged tick, and only the changed row otherwise', async () => {
    let list: Profile[] = base();
    const bridge = new FakeBridge().on('list_profiles', () => list);
    await renderApp(bridge);
    const before = new Map(renders);
    expect(before.get('Work')).toBeGreaterThan(0);

    await tick();
    expect(bridge.callsOf('list_profiles').length).toBe(2);
    expect(renders).toEqual(before);

    list = list.map((p) => (p.id === 'b' ? { ...p, isRunning: true } : p));
    await tick();
    expect(renders.get('Home')).toBe((before.get('Home') ?? 0) + 1);
    expect(renders.get('Work')).toBe(before.get('Work'));
    expect(renders.get('Side')).toBe(before.get('Side'));
    expect(document.querySelector('[data-profile-id="b"]')).toHaveClass('is-running');
  });

  it('replaces the whole list when the count changes, but not for a rename alone', async () => {
    let list: Profile[] = base();
    const bridge = new FakeBridge().on('list_profiles', () => list);
    await renderApp(bridge);
    list = list.map((p) => (p.id === 'a' ? { ...p, name: 'Renamed' } : p));
    await tick();
    expect(shownNames()).toEqual(['Work', 'Home', 'Side']);
    list = [...list, profile({ name: 'New' })];
    await tick();
    expect(shownNames()).toEqual(['Renamed', 'Home', 'Side', 'New']);
  });

  it('never overlaps itself, ignores failures and goes on after one', async () => {
    const pending = deferred<Profile[]>();
    let calls = 0;
    const bridge = new FakeBridge().on('list_profiles', () => {
      calls += 1;
      if (calls === 1) return base();
      if (calls === 2) return pending.promise;
      if (calls === 3) throw new Error('poll failed');
      return base().map((p) => (p.id === 'b' ? { ...p, isRunning: true } : p));
    });
    await renderApp(bridge);
    await tick(4000 * 3);
    expect(calls).toBe(2);
    await act(async () => pending.resolve(base()));
    await tick();
    expect(calls).toBe(3);
    expect(document.querySelector('.toast')).toBeNull();
    // The tick after the failed one runs and shows its answer.
    await tick();
    expect(calls).toBe(4);
    expect(document.querySelector('[data-profile-id="b"]')).toHaveClass('is-running');
  });

  it('replaces the list when another process deleted one profile and created another', async () => {
    let list: Profile[] = base();
    const bridge = new FakeBridge().on('list_profiles', () => list);
    await renderApp(bridge);
    list = [list[0]!, list[2]!, profile({ id: 'd', name: 'New' })];
    await tick();
    expect(shownNames()).toEqual(['Work', 'Side', 'New']);
  });

  it('stops while the page is hidden and ticks at once when it shows again', async () => {
    const bridge = new FakeBridge().on('list_profiles', base);
    await renderApp(bridge);
    setVisibility('hidden');
    await tick(4000 * 5);
    expect(bridge.callsOf('list_profiles')).toHaveLength(1);
    await act(async () => setVisibility('visible'));
    await settle();
    expect(bridge.callsOf('list_profiles')).toHaveLength(2);
    await tick();
    expect(bridge.callsOf('list_profiles')).toHaveLength(3);
  });

  it('asks only when told once the shell watches the list, and again on each show', async () => {
    let list: Profile[] = base();
    const bridge = new FakeBridge().on('list_profiles', () => list);
    await renderApp(bridge);
    await act(async () => bridge.emit('profiles-watched', null));
    await tick(4000 * 5);
    expect(bridge.callsOf('list_profiles')).toHaveLength(1);

    list = list.map((p) => (p.id === 'c' ? { ...p, isRunning: true } : p));
    await act(async () => bridge.emit('profiles-changed', null));
    await settle();
    expect(bridge.callsOf('list_profiles')).toHaveLength(2);
    expect(document.querySelector('[data-profile-id="c"]')).toHaveClass('is-running');

    // Hidden and shown again: one tick for what happened meanwhile, then no poll.
    setVisibility('hidden');
    await act(async () => setVisibility('visible'));
    await settle();
    expect(bridge.callsOf('list_profiles')).toHaveLength(3);
    await tick(4000 * 5);
    expect(bridge.callsOf('list_profiles')).toHaveLength(3);
  });
});

describe('install poll', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('refreshes every 3 s and gives up after the 61st tick', async () => {
    const bridge = new FakeBridge().on('install_cli', 'npm install -g @openai/codex');
    const { getByRole } = await renderApp(bridge);
    await act(async () => getByRole('button', { name: 'Codex CLI' }).click());
    await act(async () => getByRole('button', { name: 'Install' }).click());
    await settle();
    expect(bridge.callsOf('install_cli')[0]?.args).toEqual({ kind: 'codex-cli' });
    expect(getByRole('button', { name: 'Installing…' })).toBeDisabled();
    bridge.reset();
    await tick(3000 * 60);
    expect(bridge.callsOf('list_installed_apps')).toHaveLength(60);
    expect(getByRole('button', { name: 'Installing…' })).toBeDisabled();
    await tick(3000);
    expect(bridge.callsOf('list_installed_apps')).toHaveLength(61);
    expect(getByRole('button', { name: 'Install' })).toBeEnabled();
    await tick(3000 * 5);
    expect(bridge.callsOf('list_installed_apps')).toHaveLength(61);
  });

  it('stops as soon as the tool turns up', async () => {
    let installed: { kind: string; appPath: string; version: string | null }[] = [];
    const bridge = new FakeBridge().on('install_cli', 'x').on('list_installed_apps', () => installed);
    const { getByRole } = await renderApp(bridge);
    await act(async () => getByRole('button', { name: 'Codex CLI' }).click());
    await act(async () => getByRole('button', { name: 'Install' }).click());
    await tick(3000 * 2);
    installed = [{ kind: 'codex-cli', appPath: '/usr/bin/codex', version: '0.9.0' }];
    await tick(3000);
    expect(document.querySelector('.official-row')).toHaveTextContent('Installed · 0.9.0');
    bridge.reset();
    await tick(3000 * 3);
    expect(bridge.callsOf('list_installed_apps')).toHaveLength(0);
  });

  it('a failed install clears the mark with an error toast', async () => {
    const bridge = new FakeBridge().fail('install_cli', 'io error: no terminal');
    const { getByRole } = await renderApp(bridge);
    await act(async () => getByRole('button', { name: 'Claude Code CLI' }).click());
    await act(async () => getByRole('button', { name: 'Install' }).click());
    await settle();
    expect(getByRole('button', { name: 'Install' })).toBeEnabled();
    expect(document.querySelector('.toast-text')).toHaveTextContent('io error: no terminal');
  });
});
