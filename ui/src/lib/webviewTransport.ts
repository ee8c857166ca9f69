import { webkitTransport, type Transport } from './bridge';

/**
 * The Windows shell's transport (WebView2). A web message has no reply of its own, so each
 * request carries a number and the shell posts its envelope back with that number; the
 * shell's events arrive as web messages too and go to `window.__velmoraEvent`, where the
 * Linux shell's event scripts deliver them. The format is the shell's
 * (src/shell/web_message.h).
 */
interface WebViewPort {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (e: { data: unknown }) => void): void;
}

declare global {
  interface Window {
    chrome?: { webview?: WebViewPort };
  }
}

/** The transport over `chrome.webview`, or null when the page is not inside WebView2. */
export function webviewTransport(target: Window = window): Transport | null {
  const port = target.chrome?.webview;
  if (!port) return null;
  const waiting = new Map<number, (envelope: unknown) => void>();
  let next = 1;
  port.addEventListener('message', (e) => {
    const data = e.data as { id?: unknown; reply?: unknown; event?: unknown; payload?: unknown } | null;
    if (!data || typeof data !== 'object') return;
    if (typeof data.id === 'number') {
      const resolve = waiting.get(data.id);
      if (!resolve) return;
      waiting.delete(data.id);
      resolve(data.reply);
      return;
    }
    if (typeof data.event === 'string') target.__velmoraEvent?.({ event: data.event, payload: data.payload });
  });
  return (cmd, args) =>
    new Promise((resolve) => {
      const id = next++;
      waiting.set(id, resolve);
      port.postMessage({ id, cmd, args });
    });
}

/** WebView2's transport inside the Windows shell, WebKit's everywhere else. */
export function shellTransport(target: Window = window): Transport {
  return webviewTransport(target) ?? webkitTransport();
}
