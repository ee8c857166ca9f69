import { describe, expect, it } from 'vitest';
import { backupLabel } from './backupLabel';
import { backupDate } from './LoginBackupsSection';

const at = (...p: [number, number, number, number, number, number]) =>
  backupDate(new Date(p[0], p[1] - 1, p[2], p[3], p[4], p[5]).toISOString());

describe('backupLabel', () => {
  it.each([
    ['/b/claude/be8ed482-aa-20270103-124635', `of ${at(2027, 1, 3, 12, 46, 35)}`],
    ['/b/claude/be8ed482-aa-20270103-124635-2', `of ${at(2027, 1, 3, 12, 46, 35)}`],
    ['C:\\b\\be8ed482-20250307-094105\\', null],
    ['/b/be8ed482-20250307-094105/', `of ${at(2025, 3, 7, 9, 41, 5)}`],
    ['/b/be8ed482-20251399-094105', null],
    ['/b/work', null],
    [null, null],
  ])('%j gives %j', (path, want) => {
    expect(backupLabel(path, 'of {date}')).toBe(want);
  });
});
