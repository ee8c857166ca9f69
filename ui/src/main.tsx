import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { createBridge } from './lib/bridge';
import { shellTransport } from './lib/webviewTransport';
import { loadStartupAnswers } from './lib/startup';
import './styles.css';

// Start-up timings the shell's benchmark reads back.
performance.mark('velmora-script');
const root = document.getElementById('root');
if (!root) throw new Error('Velmora: the root element of the page was not found.');
const bridge = createBridge(shellTransport());
// The first answers are asked for before React starts, and the first render, with them,
// happens at once rather than in a later task: the list is in the first painted frame.
void loadStartupAnswers(bridge).then((startup) => {
  const app = createRoot(root);
  flushSync(() => app.render(<App bridge={bridge} startup={startup} />));
  performance.mark('velmora-render');
});
