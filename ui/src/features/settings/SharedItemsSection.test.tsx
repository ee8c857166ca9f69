import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_PREFERENCES, type AppDescriptor, type Preferences } from '../../lib/wire';
import { LangContext, PageContext, type PageApi } from '../../lib/page';
import { linuxShellState } from '../../testing/fakeBridge';
import { chosenItems, SharedItemsSection } from './SharedItemsSection';

const CLAUDE = ['CLAUDE.md', 'settings.json', 'commands'];
const CODEX = ['AGENTS.md', 'config.toml'];
const apps: AppDescriptor[] = linuxShellState().apps.map((a) => ({
  ...a,
  sharedItems: a.kind === 'claude-cli' ? CLAUDE : a.kind === 'codex-cli' ? CODEX : [],
}));
const claude = apps.find((a) => a.kind === 'claude-cli')!;

describe('chosen shared items', () => {
  it.each([
    ['a kind not named shares all', undefined, CLAUDE],
    ['a named kind shares what it names, in the kind order', { 'claude-cli': ['commands', 'CLAUDE.md'] }, ['CLAUDE.md', 'commands']],
    ['an item the kind no longer has is dropped', { 'claude-cli': ['hooks', 'settings.json'] }, ['settings.json']],
    ['an empty list shares nothing', { 'claude-cli': [] }, []],
  ])('%s', (_name, sharedItems, expected) => {
    expect(chosenItems({ sharedItems }, claude)).toEqual(expected);
  });
});

describe('shared items in Settings', () => {
  it('unticking an item sends every kind with its full list', async () => {
    const setPreference = vi.fn(async () => {});
    const prefs: Preferences = { ...DEFAULT_PREFERENCES, language: 'en' };
    render(
      <LangContext.Provider value="en">
        <PageContext.Provider value={{ setPreference } as unknown as PageApi}>
          <SharedItemsSection preferences={prefs} apps={apps} />
        </PageContext.Provider>
      </LangContext.Provider>,
    );
    expect(screen.getAllByRole('checkbox').every((c) => (c as HTMLInputElement).checked)).toBe(true);
    await act(async () => {
      fireEvent.click(screen.getByRole('checkbox', { name: 'settings.json' }));
    });
    expect(setPreference).toHaveBeenCalledWith('sharedItems', { 'claude-cli': ['CLAUDE.md', 'commands'], 'codex-cli': CODEX });
  });
});
