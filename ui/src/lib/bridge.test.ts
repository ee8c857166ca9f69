import { describe, expect, it, vi } from 'vitest';
import { BridgeError, createBridge, unwrapEnvelope } from './bridge';

describe('bridge', () => {
  it('unwraps the envelope: ok values (null included) and err texts as errors', async () => {
    expect(unwrapEnvelope('x', { ok: null })).toBeNull();
    expect(unwrapEnvelope('x', { ok: [1] })).toEqual([1]);
    expect(() => unwrapEnvelope('x', { err: 'profile not found' })).toThrow('profile not found');
    expect(() => unwrapEnvelope('x', 'garbage')).toThrow('invalid reply to x');
  });

  it("keeps a failure's stable code and values beside its unchanged text", () => {
    const caught = (reply: unknown) => {
      try {
        unwrapEnvelope('x', reply);
      } catch (e) {
        return e instanceof BridgeError ? { text: e.message, code: e.code, params: e.params } : e;
      }
      return null;
    };
    expect(caught({ err: "a profile named 'Work' already exists", code: 'duplicate-name', params: ['Work'] })).toEqual({
      text: "a profile named 'Work' already exists",
      code: 'duplicate-name',
      params: ['Work'],
    });
    expect(caught({ err: 'profile not found' })).toEqual({ text: 'profile not found', code: null, params: [] });
    expect(caught({ err: 'x', code: '', params: 'nonsense' })).toEqual({ text: 'x', code: null, params: [] });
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
    await expect(failing.shell('check_for_update')).rejects.toThrow('Command nope not found');
  });

  it('delivers events through window.__velmoraEvent to the listeners of that name', async () => {
    const bridge = createBridge(async () => ({ ok: null }), window);
    const seen: unknown[] = [];
    const off = bridge.listen('global-shortcut', (p) => seen.push(p));
    bridge.listen('profile-import-busy', () => seen.push('wrong'));
    await Promise.resolve();
    window.__velmoraEvent?.({ event: 'global-shortcut', payload: 'launch-last' });
    window.__velmoraEvent?.({ event: 'unknown', payload: 1 });
    off();
    window.__velmoraEvent?.({ event: 'global-shortcut', payload: 'toggle-app' });
    expect(seen).toEqual(['launch-last']);
  });

  it('keeps the events sent before the page subscribed, in order, for the listeners of the first pass', async () => {
    const bridge = createBridge(async () => ({ ok: null }), window);
    // The shell sends what it held while the page loaded as soon as the first request arrives.
    for (let i = 0; i < 20; i += 1) window.__velmoraEvent?.({ event: 'cache-purged', payload: i });
    window.__velmoraEvent?.({ event: 'tray-action', payload: { kind: 'show-window', payload: null } });
    const purged: unknown[] = [];
    const tray: unknown[] = [];
    bridge.listen('cache-purged', (n) => purged.push(n));
    window.__velmoraEvent?.({ event: 'cache-purged', payload: 'later' });
    bridge.listen('tray-action', (a) => tray.push(a));
    expect(purged).toEqual([]);
    await Promise.resolve();
    // The newest 16 events are kept, in the order they came: 'later' pushed the oldest out.
    expect(purged).toEqual([6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 'later']);
    expect(tray).toEqual([{ kind: 'show-window', payload: null }]);
    // A listener that comes later gets only what is sent from then on.
    const late: unknown[] = [];
    bridge.listen('profile-import-busy', (b) => late.push(b));
    window.__velmoraEvent?.({ event: 'profile-import-busy', payload: true });
    await Promise.resolve();
    expect(late).toEqual([true]);
  });
});
