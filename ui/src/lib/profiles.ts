// Pure rules over profile lists: the poll merge, the shown order and the drop rule.
import type { Profile } from './wire';

/**
 * Merges a poll's fresh list into the shown one. A different set of ids (another process
 * created or deleted a profile, even both at once) replaces the list; otherwise only entries
 * whose running state or last launch changed are replaced, and an unchanged tick gives back
 * the very same array so that nothing is redrawn.
 */
export function mergePolledProfiles(shown: Profile[], fresh: Profile[]): Profile[] {
  if (fresh.length !== shown.length) return fresh;
  const byId = new Map(fresh.map((p) => [p.id, p]));
  if (byId.size !== fresh.length || shown.some((p) => !byId.has(p.id))) return fresh;
  let replaced = false;
  const next = shown.map((p) => {
    const f = byId.get(p.id);
    if (!f) return p;
    if (Boolean(f.isRunning) !== Boolean(p.isRunning) || f.lastLaunchedAt !== p.lastLaunchedAt) {
      replaced = true;
      return f;
    }
    return p;
  });
  return replaced ? next : shown;
}

/** The selected kind's profiles, with a pending drop order first. */
export function shownProfiles(profiles: Profile[], kind: string, orderOverride: string[] | null): Profile[] {
  const ofKind = profiles.filter((p) => p.appKind === kind);
  if (!orderOverride) return ofKind;
  const byId = new Map(ofKind.map((p) => [p.id, p]));
  const first: Profile[] = [];
  const seen = new Set<string>();
  for (const id of orderOverride) {
    const p = byId.get(id);
    if (p && !seen.has(id)) {
      first.push(p);
      seen.add(id);
    }
  }
  return [...first, ...ofKind.filter((p) => !seen.has(p.id))];
}

/**
 * The order after dropping `dragged` on `target`: the dragged id is taken out and put at
 * the index the target had before, so a row moved down lands after the target and a row
 * moved up lands before it. Null when the drop changes nothing.
 */
export function dropOrder(ids: string[], dragged: string | null, target: string): string[] | null {
  if (!dragged || dragged === target) return null;
  const targetIndex = ids.indexOf(target);
  if (targetIndex < 0 || !ids.includes(dragged)) return null;
  const rest = ids.filter((id) => id !== dragged);
  rest.splice(targetIndex, 0, dragged);
  return rest;
}
