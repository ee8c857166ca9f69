// One component in a page (English unless told) whose helpers are recorded, for a dialog or
// a section alone.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import { LangContext, PageContext, type PageApi } from '../lib/page';
import type { FakeBridge } from './fakeBridge';
import { settle } from './renderApp';

export async function renderInPage(node: ReactNode, bridge: FakeBridge, confirmAnswer = true, lang = 'en') {
  const page = {
    bridge,
    flashInfo: vi.fn(),
    flashSuccess: vi.fn(),
    flashError: vi.fn(),
    withBusy: vi.fn(async <T,>(_key: string, action: () => Promise<T>) => action()),
    refreshProfiles: vi.fn(async () => {}),
    confirm: vi.fn(async (question: unknown) => Boolean(question) && confirmAnswer),
  };
  render(
    <LangContext.Provider value={lang}>
      <PageContext.Provider value={page as unknown as PageApi}>{node}</PageContext.Provider>
    </LangContext.Provider>,
  );
  await settle();
  return page;
}
