import { describe, expect, it } from 'vitest';
import { profile } from '../testing/fixtures';
import { dropOrder, mergePolledProfiles, shownProfiles } from './profiles';

describe('dropOrder', () => {
  const ids = ['A', 'B', 'C', 'D'];
  it.each([
    ['A', 'C', ['B', 'C', 'A', 'D']],
    ['D', 'B', ['A', 'D', 'B', 'C']],
    ['A', 'D', ['B', 'C', 'D', 'A']],
    ['D', 'A', ['D', 'A', 'B', 'C']],
    ['B', 'C', ['A', 'C', 'B', 'D']],
  ])('%s dropped on %s gives %j', (dragged, target, want) => {
    expect(dropOrder(ids, dragged, target)).toEqual(want);
  });

  it.each([
    ['on itself', 'B', 'B'],
    ['with nothing dragged', null, 'B'],
    ['on an unknown target', 'A', 'official'],
    ['of an unknown row', 'Z', 'B'],
  ])('changes nothing when dropped %s', (_label, dragged, target) => {
    expect(dropOrder(ids, dragged, target)).toBeNull();
  });
});

describe('mergePolledProfiles', () => {
  const a = profile({ id: 'a', name: 'Work' });
  const b = profile({ id: 'b', name: 'Home' });
  const shown = [a, b];

  it('gives back the same list when nothing shown changed', () => {
    const fresh = [{ ...a }, { ...b }];
    expect(mergePolledProfiles(shown, fresh)).toBe(shown);
  });

  it('ignores a rename until the next full reload', () => {
    expect(mergePolledProfiles(shown, [{ ...a, name: 'Renamed' }, { ...b }])).toBe(shown);
  });

  it('replaces only the entry whose running state or last launch changed', () => {
    const freshB = { ...b, isRunning: true };
    const merged = mergePolledProfiles(shown, [{ ...a }, freshB]);
    expect(merged).not.toBe(shown);
    expect(merged[0]).toBe(a);
    expect(merged[1]).toBe(freshB);
    const launched = { ...a, lastLaunchedAt: '2025-03-07T09:41:05Z' };
    expect(mergePolledProfiles(shown, [launched, { ...b }])[0]).toBe(launched);
  });

  it('replaces the whole list when the count differs', () => {
    const fresh = [{ ...a }, { ...b }, profile({ id: 'c' })];
    expect(mergePolledProfiles(shown, fresh)).toBe(fresh);
    expect(mergePolledProfiles(shown, [])).toEqual([]);
  });

  it('replaces the whole list when the ids differ at the same count', () => {
    const fresh = [{ ...a }, profile({ id: 'c' })];
    expect(mergePolledProfiles(shown, fresh)).toBe(fresh);
  });
});

describe('shownProfiles', () => {
  const list = [profile({ id: 'a' }), profile({ id: 'x', appKind: 'codex' }), profile({ id: 'b' }), profile({ id: 'c' })];
  it('keeps the selected kind in list order', () => {
    expect(shownProfiles(list, 'claude', null).map((p) => p.id)).toEqual(['a', 'b', 'c']);
  });
  it('puts a pending drop order first, skipping ids that are gone', () => {
    expect(shownProfiles(list, 'claude', ['c', 'gone', 'a']).map((p) => p.id)).toEqual(['c', 'a', 'b']);
  });
});
