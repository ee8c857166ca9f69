// A profile's colours and the hex values the page draws them with.
import type { ProfileColor } from './wire';

export const PROFILE_COLOR_HEX: Readonly<Record<ProfileColor, string>> = {
  orange: '#ff741a',
  blue: '#1286ff',
  green: '#1f9d55',
  purple: '#8e5cf6',
  gray: '#6b7280',
};

export const COLOR_CHOICES: readonly ProfileColor[] = ['orange', 'blue', 'green', 'purple', 'gray'];

export function colorHex(color: string): string {
  return (PROFILE_COLOR_HEX as Readonly<Record<string, string>>)[color] ?? PROFILE_COLOR_HEX.gray;
}
