// The names of the page's and the global shortcuts' keys as the platform writes them.

export interface KeyNames {
  newProfile: string;
  refresh: string;
  toggleApp: string;
  launchLast: string;
}

const LINUX: KeyNames = { newProfile: 'Ctrl+N', refresh: 'Ctrl+R', toggleApp: 'Shift+Super+P', launchLast: 'Shift+Super+L' };
const WINDOWS: KeyNames = { newProfile: 'Ctrl+N', refresh: 'Ctrl+R', toggleApp: 'Shift+Win+P', launchLast: 'Shift+Win+L' };

/** `platform` is the shell's own name ("linux", "windows"). */
export function keyNames(platform: string): KeyNames {
  if (platform === 'windows') return WINDOWS;
  return LINUX;
}
