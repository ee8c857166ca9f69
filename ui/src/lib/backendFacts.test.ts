// The page's own copies of back-end facts against what the back-end says
// (backend-facts.json, kept equal to the command table and to list_supported_apps by the
// back-end's PageFacts test).
import { describe, expect, it } from 'vitest';
import backend from './backend-facts.json';
import { COMMANDS, COMMAND_NAMES } from './bridge';
import { KIND_FACTS, isCliKind } from './kinds';
import { FALLBACK_STATE } from './platform';

interface BackendCommand {
  name: string;
  runsOn: string;
}

// Each difference as a line naming the command, in the back-end's order, then the page's extras.
function commandDifferences(page: Readonly<Record<string, { runsOn: string }>>, table: readonly BackendCommand[]): string[] {
  const out: string[] = [];
  const names = new Set(table.map((c) => c.name));
  for (const c of table) {
    const mine = page[c.name];
    if (!mine) out.push(`${c.name}: missing from the page`);
    else if (mine.runsOn !== c.runsOn) out.push(`${c.name}: the page says ${mine.runsOn}, the back-end runs it ${c.runsOn}`);
  }
  for (const name of Object.keys(page)) if (!names.has(name)) out.push(`${name}: not a back-end command`);
  const order = Object.keys(page).filter((n) => names.has(n));
  const expected = table.map((c) => c.name).filter((n) => n in page);
  if (out.length === 0 && order.join() !== expected.join()) out.push('the page lists the commands in another order');
  return out;
}

const PAGE_KIND_KEYS = ['kind', 'flavor', 'displayName', 'officialName', 'downloadUrl', 'installCommand'] as const;

function kindDifferences(page: readonly Record<string, unknown>[], descriptors: readonly Record<string, unknown>[]): string[] {
  const out: string[] = [];
  const count = Math.max(page.length, descriptors.length);
  for (let i = 0; i < count; i += 1) {
    const mine = page[i];
    const theirs = descriptors[i];
    if (!mine || !theirs) {
      out.push(`kind ${String((mine ?? theirs)?.kind)}: only on the ${mine ? 'page' : 'back-end'}`);
      continue;
    }
    for (const key of PAGE_KIND_KEYS) {
      if (mine[key] !== theirs[key])
        out.push(`${String(theirs.kind)}.${key}: page ${JSON.stringify(mine[key])}, back-end ${JSON.stringify(theirs[key])}`);
    }
  }
  return out;
}

describe('the page against the back-end', () => {
  it('names every command of the table once, each on the lane the back-end runs it', () => {
    expect(commandDifferences(COMMANDS, backend.commands)).toEqual([]);
    expect(new Set(COMMAND_NAMES).size).toBe(backend.commands.length);
  });

  it('reports a command missing, extra, on another lane or out of order', () => {
    const [first, second, ...rest] = backend.commands;
    const page = Object.fromEntries(backend.commands.map((c) => [c.name, { runsOn: c.runsOn }]));
    const withoutFirst = Object.fromEntries(Object.entries(page).filter(([name]) => name !== first!.name));
    expect(commandDifferences(withoutFirst, backend.commands)).toEqual([`${first!.name}: missing from the page`]);
    expect(commandDifferences({ ...page, frobnicate: { runsOn: 'inline' } }, backend.commands)).toEqual([
      'frobnicate: not a back-end command',
    ]);
    const moved = { ...page, [second!.name]: { runsOn: second!.runsOn === 'pool' ? 'inline' : 'pool' } };
    expect(commandDifferences(moved, backend.commands)).toHaveLength(1);
    const reordered = Object.fromEntries([second!, first!, ...rest].map((c) => [c.name, { runsOn: c.runsOn }]));
    expect(commandDifferences(reordered, backend.commands)).toEqual(['the page lists the commands in another order']);
  });

  it('keeps the same facts per kind as list_supported_apps, in its order', () => {
    expect(kindDifferences(KIND_FACTS, backend.kinds)).toEqual([]);
    expect(kindDifferences(FALLBACK_STATE.apps as unknown as Record<string, unknown>[], backend.kinds)).toEqual([]);
    for (const k of backend.kinds) expect(isCliKind(k.kind)).toBe(k.flavor === 'cli');
  });

  it('reports a kind the page lacks or words differently', () => {
    const fifth = { ...backend.kinds[0]!, kind: 'fifth' };
    expect(kindDifferences(KIND_FACTS, [...backend.kinds, fifth])).toEqual(['kind fifth: only on the back-end']);
    const renamed = KIND_FACTS.map((k, i) => (i === 2 ? { ...k, displayName: 'Codex Desktop' } : k));
    expect(kindDifferences(renamed, backend.kinds)).toEqual(['codex.displayName: page "Codex Desktop", back-end "Codex"']);
  });
});
