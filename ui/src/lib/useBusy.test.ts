import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../testing/fakeBridge';
import { useBusy } from './useBusy';

describe('busy keys', () => {
  it.each([
    ['succeeds', (d: ReturnType<typeof deferred<string>>) => d.resolve('done'), 'done', 0],
    ['fails', (d: ReturnType<typeof deferred<string>>) => d.reject(new Error('boom')), undefined, 1],
  ])('an action that %s runs once per key meanwhile and frees its key', async (_l, finish, value, errors) => {
    const flashError = vi.fn();
    const { result } = renderHook(() => useBusy(flashError));
    const pending = deferred<string>();
    const action = vi.fn(() => pending.promise);
    const again = vi.fn(async () => 'again');

    let first!: Promise<string | undefined>;
    let second: string | undefined = 'not run';
    await act(async () => {
      first = result.current.withBusy('p1', action);
      second = await result.current.withBusy('p1', again);
    });
    expect(second).toBeUndefined();
    expect(again).not.toHaveBeenCalled();
    expect([...result.current.busyIds]).toEqual(['p1']);
    expect(await act(() => result.current.withBusy('p2', again))).toBe('again');

    await act(async () => {
      finish(pending);
      expect(await first).toBe(value);
    });
    expect(result.current.busyIds.size).toBe(0);
    expect(flashError).toHaveBeenCalledTimes(errors);
    expect(await act(() => result.current.withBusy('p1', again))).toBe('again');
  });
});
