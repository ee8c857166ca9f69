import { describe, expect, it } from 'vitest';
import { formatTime } from '../../lib/format';
import { historyLabelKey } from './formatTime';

describe('formatTime', () => {
  it('reads nine-digit fractions and shows month, day and time', () => {
    const shown = formatTime('2025-03-07T09:41:05.123456700Z', 'en-GB');
    const expected = new Date('2025-03-07T09:41:05.123Z').toLocaleString('en-GB', {
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
    expect(shown).toBe(expected);
    expect(shown).not.toContain('2025');
  });

  it.each(['yesterday', '2025-13-45T99:00:00Z', '', '2025-03-07'])('shows %j as stored', (raw) => {
    expect(formatTime(raw, 'en-GB')).toBe(raw);
  });

  it('survives non-text times', () => {
    expect(formatTime(undefined)).toBe('');
    expect(formatTime(12)).toBe('12');
  });
});

describe('history labels', () => {
  it('reuse the action keys, and unknown kinds have none', () => {
    expect(historyLabelKey('renamed')).toBe('edit');
    expect(historyLabelKey('error')).toBe('toast.copyError');
    expect(historyLabelKey('loginrestored')).toBe('loginRestored');
    expect(historyLabelKey('constructor')).toBeUndefined();
    expect(historyLabelKey('whatever')).toBeUndefined();
  });
});
