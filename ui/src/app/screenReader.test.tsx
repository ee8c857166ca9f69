// What a screen reader announces: one level-one heading, switches whose names hold their
// visible label, and row buttons that say what they do.
import { screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { switcherName } from '../features/toolbar/Toolbar';
import { DEFAULT_PREFERENCES } from '../lib/wire';
import { FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { rowOf } from '../testing/queries';
import { renderApp } from '../testing/renderApp';

describe('screen reader names', () => {
  it.each([
    ['en', 'App switcher', 'Edit Work'],
    ['zh', '应用切换', '编辑 Work'],
    ['ja', 'アプリの切り替え', 'Work を編集'],
  ] as const)(
    'in %s: a level-one heading, the switcher named %s, the row button %s with its folder as description',
    async (lang, group, edit) => {
      const work = profile({ name: 'Work', dataDir: '/home/ada/.config/Velmora/Profiles/claude/w1' });
      await renderApp(
        new FakeBridge()
          .on('list_profiles', [work])
          .on('get_preferences', { ...DEFAULT_PREFERENCES, language: lang, firstRunCompleted: true }),
      );
      expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Velmora');
      const switcher = screen.getByRole('group', { name: group });
      for (const b of within(switcher).getAllByRole('button')) {
        const visible = b.querySelector('.cli-tag')?.textContent;
        if (visible) expect(b.getAttribute('aria-label')?.split(/\s+/)).toContain(visible);
      }
      const open = within(rowOf('Work')).getByRole('button', { name: edit });
      expect(open).toHaveAccessibleDescription(work.dataDir);
      expect(open).not.toHaveTextContent(work.dataDir);
    },
  );

  it.each([
    ['Claude Code (CLI)', true, 'Claude Code CLI'],
    ['Codex CLI', true, 'Codex CLI'],
    ['Terminal tool', true, 'Terminal tool CLI'],
    ['Claude Desktop', false, 'Claude Desktop'],
  ])('the switch of %s is named so that its tag "CLI" is a word of the name', (name, cli, want) => {
    expect(switcherName(name, cli)).toBe(want);
  });
});
