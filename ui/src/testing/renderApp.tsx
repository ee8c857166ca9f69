import { act, render } from '@testing-library/react';
import { App } from '../app/App';
import { FakeBridge } from './fakeBridge';

/** Lets pending promise callbacks (bridge answers and their state updates) run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i += 1) {
    await act(async () => {
      await Promise.resolve();
    });
  }
}

export async function renderApp(bridge = new FakeBridge(), languageTag = 'en-US') {
  const view = render(<App bridge={bridge} languageTag={languageTag} />);
  await settle();
  return { bridge, ...view };
}
