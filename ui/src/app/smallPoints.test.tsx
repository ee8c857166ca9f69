// Small things a user notices: a copy says it copied, a link looks like a link, quick
// preference changes all stick, and the compact row buttons keep their names.
import { act, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { click, dialog } from '../testing/actions';
import { deferred, FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { rowOf, toastText, toastTone } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';
import { DEFAULT_PREFERENCES, type Preferences } from '../lib/wire';

async function selectKind(name: string) {
  await click(within(screen.getByRole('group', { name: 'App switcher' })).getByRole('button', { name }));
}

describe('the official row', () => {
  it('confirms a copied install command with a toast', async () => {
    const bridge = new FakeBridge();
    await renderApp(bridge);
    await selectKind('Claude Code CLI');
    await click(screen.getByRole('button', { name: 'copy install command' }));
    expect(toastText()).toBe('Copied · npm install -g @anthropic-ai/claude-code');
    expect(toastTone()).toBe('success');
  });

  it('shows a link icon on "open download page"', async () => {
    await renderApp();
    await selectKind('Codex');
    const button = screen.getByRole('button', { name: 'open download page' });
    expect(button.querySelector('svg')).toHaveAttribute('data-icon', 'link');
  });
});

describe('preference changes', () => {
  it('go one at a time, so that a later answer keeps an earlier change', async () => {
    const answers: ReturnType<typeof deferred<Preferences>>[] = [];
    const bridge = new FakeBridge()
      .on('get_preferences', { ...DEFAULT_PREFERENCES, language: 'en', firstRunCompleted: true })
      .on('update_preferences', () => {
        const d = deferred<Preferences>();
        answers.push(d);
        return d.promise;
      });
    await renderApp(bridge);
    await click(screen.getByRole('button', { name: 'Settings' }));
    await click(within(dialog('Settings')).getByRole('button', { name: 'Dark' }));
    await click(within(dialog('Settings')).getByRole('checkbox', { name: /Auto-purge cache on stop/ }));
    expect(answers).toHaveLength(1);

    const first = bridge.callsOf('update_preferences')[0]!.args.preferences as Preferences;
    await act(async () => answers[0]!.resolve(first));
    await settle();
    expect(answers).toHaveLength(2);
    const second = bridge.callsOf('update_preferences')[1]!.args.preferences as Preferences;
    expect(second).toMatchObject({ theme: 'dark', autoPurgeCacheOnStop: true });
    await act(async () => answers[1]!.resolve(second));
    await settle();
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(within(dialog('Settings')).getByRole('checkbox', { name: /Auto-purge cache on stop/ })).toBeChecked();
  });
});

describe('compact row buttons', () => {
  it('keep their names when only the icon shows', async () => {
    const bridge = new FakeBridge().on('list_profiles', [profile({ name: 'Work' }), profile({ name: 'Home', isRunning: true })]);
    await renderApp(bridge);
    for (const [name, label] of [
      ['Work', 'Launch'],
      ['Home', 'Stop'],
    ] as const) {
      const button = within(rowOf(name)).getByRole('button', { name: label });
      expect(button).toHaveClass('btn-compact');
      expect(button).toHaveAttribute('title', label);
      expect(button.querySelector('.btn-label')).toHaveTextContent(label);
    }
  });
});
