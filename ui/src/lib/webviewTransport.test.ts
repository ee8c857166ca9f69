import { describe, expect, it } from 'vitest';
import { createBridge } from './bridge';
import { webviewTransport } from './webviewTransport';

// A stand-in for WebView2's chrome.webview: records what the page posts and lets the test
// post back as the shell would.
function fakeWebView() {
  const posted: unknown[] = [];
  let listener: ((e: { data: unknown }) => void) | null = null;
  const target = {
    chrome: {
      webview: {
        postMessage: (m: unknown) => posted.push(m),
        addEventListener: (_: 'message', fn: (e: { data: unknown }) => void) => {
          listener = fn;
        },
      },
    },
  } as unknown as Window;
  return { target, posted, fromShell: (data: unknown) => listener?.({ data }) };
}

describe('webview transport', () => {
  it('is not there outside WebView2', () => {
    expect(webviewTransport({} as Window)).toBeNull();
  });

  it('numbers requests and settles each with the reply carrying its number, in any order', async () => {
    const view = fakeWebView();
    const bridge = createBridge(webviewTransport(view.target)!, view.target);
    const first = bridge.invoke('list_profiles');
    const second = bridge.invoke('stop_profile', { id: 'a' });
    expect(view.posted).toEqual([
      { id: 1, cmd: 'list_profiles', args: {} },
      { id: 2, cmd: 'stop_profile', args: { id: 'a' } },
    ]);
    view.fromShell({ id: 2, reply: { err: 'profile not found', code: 'profile-not-found', params: [] } });
    view.fromShell({ id: 7, reply: { ok: 'for nobody' } });
    view.fromShell({ id: 1, reply: { ok: [] } });
    view.fromShell({ id: 1, reply: { ok: ['a second answer is ignored'] } });
    await expect(first).resolves.toEqual([]);
    await expect(second).rejects.toMatchObject({ message: 'profile not found', code: 'profile-not-found' });
  });

  it("hands the shell's events to the bridge's listeners and ignores other messages", async () => {
    const view = fakeWebView();
    const bridge = createBridge(webviewTransport(view.target)!, view.target);
    const got: unknown[] = [];
    bridge.listen('global-shortcut', (p) => got.push(p));
    await Promise.resolve();
    for (const data of [{ event: 'global-shortcut', payload: 'toggle-app' }, 'text', null, { event: 3 }, { payload: 1 }]) {
      view.fromShell(data);
    }
    expect(got).toEqual(['toggle-app']);
  });
});
