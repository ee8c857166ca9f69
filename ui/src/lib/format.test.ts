import { describe, expect, it } from 'vitest';
import { errorText, formatBytes } from './format';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [1_048_575, '1024.0 KiB'],
    [1_572_864, '1.5 MiB'],
    [1_610_612_736, '1.50 GiB'],
    [3_221_225_472, '3.00 GiB'],
  ])('%d bytes read %s', (n, want) => {
    expect(formatBytes(n)).toBe(want);
  });
});

describe('errorText', () => {
  it.each([
    ['profile not found', 'profile not found'],
    [new Error('io error: denied'), 'io error: denied'],
    [42, '42'],
    [null, 'null'],
  ])('%s shows as %s', (e, want) => {
    expect(errorText(e)).toBe(want);
  });
});
