import type { Profile } from '../lib/wire';

let seq = 0;

export function profile(overrides: Partial<Profile> = {}): Profile {
  seq += 1;
  const id = overrides.id ?? `00000000-0000-4000-8000-${String(seq).padStart(12, '0')}`;
  return {
    id,
    appKind: 'claude',
    name: `Profile ${seq}`,
    color: 'blue',
    dataDir: `/home/ada/.config/Velmora/Profiles/claude/${id}`,
    generatedAppPath: null,
    createdAt: '2025-03-07T09:41:05Z',
    lastLaunchedAt: null,
    isRunning: false,
    ...overrides,
  };
}
