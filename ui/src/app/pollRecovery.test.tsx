// The running poll goes through the same guard as every load, and a list that failed to
// draw comes back with the next good answer instead of staying blank until a restart.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from '../components/ui/ErrorBoundary';
import { FakeBridge } from '../testing/fakeBridge';
import { profile } from '../testing/fixtures';
import { shownNames } from '../testing/queries';
import { renderApp, settle } from '../testing/renderApp';

// A row that cannot be drawn whatever the guard does: its avatar fails.
vi.mock('../components/ui/Avatar', () => ({
  Avatar: ({ name }: { name: string }) => {
    if (name === 'Boom') throw new Error('cannot draw');
    return <span className="avatar">{name.trim().slice(0, 1)}</span>;
  },
}));

async function tick() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(4000);
  });
  await settle();
}

describe('running poll answers', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.useRealTimers());

  it('are normalised: a malformed entry neither blanks the list nor stops later ticks', async () => {
    const work = profile({ id: 'a', name: 'Work' });
    let answer: unknown = [work];
    const bridge = new FakeBridge().on('list_profiles', () => answer as never);
    await renderApp(bridge);
    expect(shownNames()).toEqual(['Work']);

    answer = [work, { id: 'b', appKind: 'claude', name: null, isRunning: true }, 'junk', { name: 'no id' }];
    await tick();
    expect(shownNames()).toEqual(['Work', '']);
    expect(document.querySelector('[data-profile-id="b"]')).toHaveClass('is-running');

    answer = [{ ...work, isRunning: true }];
    await tick();
    expect(shownNames()).toEqual(['Work']);
    expect(document.querySelector('[data-profile-id="a"]')).toHaveClass('is-running');
  });

  it('bring a list that failed to draw back with the next good answer', async () => {
    const work = profile({ id: 'a', name: 'Work' });
    let answer = [work];
    const bridge = new FakeBridge().on('list_profiles', () => answer);
    await renderApp(bridge);
    answer = [work, profile({ id: 'b', name: 'Boom' })];
    await tick();
    expect(shownNames()).toEqual([]);
    expect(document.querySelector('.toast-text')).toHaveTextContent('Action failed');

    answer = [{ ...work, isRunning: true }];
    await tick();
    expect(shownNames()).toEqual(['Work']);
    expect(document.querySelector('[data-profile-id="a"]')).toHaveClass('is-running');
  });
});

describe('error boundary', () => {
  function Part({ fail }: { fail: boolean }) {
    if (fail) throw new Error('cannot draw');
    return <p>drawn</p>;
  }

  it('stays empty for the same key and draws again for a new one', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const onError = vi.fn();
    const view = render(
      <ErrorBoundary onError={onError} resetKey={1}>
        <Part fail />
      </ErrorBoundary>,
    );
    expect(screen.queryByText('drawn')).toBeNull();
    expect(onError).toHaveBeenCalledTimes(1);
    view.rerender(
      <ErrorBoundary onError={onError} resetKey={1}>
        <Part fail={false} />
      </ErrorBoundary>,
    );
    expect(screen.queryByText('drawn')).toBeNull();
    view.rerender(
      <ErrorBoundary onError={onError} resetKey={2}>
        <Part fail={false} />
      </ErrorBoundary>,
    );
    expect(screen.getByText('drawn')).toBeInTheDocument();
  });
});
