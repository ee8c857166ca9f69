import { describe, expect, it, vi } from 'vitest';
import { COMMAND_NAMES, createBridge, unwrapEnvelope } from './bridge';

describe('bridge', () => {
  it('names every command once', () => {
    expect(new Set(COMMAND_NAMES).size).toBe(36);
    expect(COMMAND_NAMES).toHaveLength(36);
  });

  it('unwraps the envelope: ok values (null included) and err texts as errors', async () => {
    expect(unwrapEnvelope('x', { ok: null })).toBeNull();
    expect(unwrapEnvelope('x', { ok: [1] })).toEqual([1]);
    expect(() => unwrapEnvelope('x', { err: 'profile not found' })).toThrow(new Error('profile not found'));
    expect(() => unwrapEnvelope('x', 'garbage')).toThrow('invalid reply to x');
  });

  it('sends the command with an argument object and returns its value', async () => {
    const transport = vi.fn(async () => ({ ok: 3 }));
    const bridge = createBridge(transport, window);
    await expect(bridge.invoke('stop_profile', { id: 'a' })).resolves.toBe(3);
    await bridge.invoke('list_profiles');
    expect(transport.mock.calls).toEqual([
      ['stop_profile', { id: 'a' }],
      ['list_profiles', {}],
    ]);
    const failing = createBridge(async () => ({ err: 'Command nope not found' }), window);
    await expect(failing.shell('plugin:updater|check')).rejects.toThrow('Command nope not found');
  });

  it('delivers events through window.__velmoraEvent to the listeners of that name', () => {
    const bridge = createBridge(async () => ({ ok: null }), window);
    const seen: unknown[] = [];
    const off = bridge.listen('global-shortcut', (p) => seen.push(p));
    bridge.listen('profile-import-busy', () => seen.push('wrong'));
    window.__velmoraEvent?.({ event: 'global-shortcut', payload: 'launch-last' });
    window.__velmoraEvent?.({ event: 'unknown', payload: 1 });
    off();
    window.__velmoraEvent?.({ event: 'global-shortcut', payload: 'toggle-app' });
    expect(seen).toEqual(['launch-last']);
  });
});
