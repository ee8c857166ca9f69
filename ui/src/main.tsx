import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { createBridge, webkitTransport } from './lib/bridge';
import './styles.css';

// Start-up timings the shell's benchmark reads back.
performance.mark('velmora-script');
const root = document.getElementById('root');
if (!root) throw new Error('Tarnwick root element was not found.');
createRoot(root).render(<App bridge={createBridge(webkitTransport())} />);
