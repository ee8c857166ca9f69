import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../testing/fakeBridge';
import { profile } from '../../testing/fixtures';
import type { InstalledApp } from '../../lib/wire';
import { useProfiles } from './useProfiles';

const claude: InstalledApp = { kind: 'claude', appPath: '/opt/Claude/claude', version: '1.0.0' };
const codex: InstalledApp = { kind: 'codex', appPath: '/opt/Codex/codex', version: null };

async function mounted(bridge: FakeBridge) {
  const flashError = vi.fn();
  const hook = renderHook(() => useProfiles(bridge, flashError));
  await waitFor(() => expect(bridge.callsOf('list_installed_apps')).toHaveLength(1));
  await act(async () => undefined);
  return { flashError, ...hook };
}

describe('profile lists', () => {
  it.each([
    ['list_profiles', ['Work'], ['claude', 'codex']],
    ['list_installed_apps', ['Work', 'Home'], ['claude']],
  ] as const)('a reload where %s fails keeps that list, takes the other and reports once', async (failing, names, kinds) => {
    const work = profile({ name: 'Work' });
    const home = profile({ name: 'Home' });
    const bridge = new FakeBridge().on('list_profiles', [work]).on('list_installed_apps', [claude]);
    const { result, flashError } = await mounted(bridge);

    bridge.on('list_profiles', [work, home]).on('list_installed_apps', [claude, codex]).fail(failing, 'io error: busy');
    await act(() => result.current.refreshAll());

    expect(result.current.profiles.map((p) => p.name)).toEqual(names);
    expect(result.current.installed.map((a) => a.kind)).toEqual(kinds);
    expect(flashError).toHaveBeenCalledOnce();
    expect(String(flashError.mock.calls[0]?.[0])).toContain('io error: busy');
  });

  it('finds profiles of the latest list through a lookup taken before it arrived', async () => {
    const bridge = new FakeBridge();
    const { result } = await mounted(bridge);
    const find = result.current.findProfile;
    const work = profile({ name: 'Work' });
    bridge.on('list_profiles', [work]);
    await act(() => result.current.refreshProfiles());
    expect(find(work.id)?.name).toBe('Work');
    expect(find('gone')).toBeUndefined();
  });
});
