import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { createBridge, webkitTransport } from './lib/bridge';
import './styles.css';

const root = document.getElementById('root');
if (!root) throw new Error('Tarnwick root element was not found.');
createRoot(root).render(<App bridge={createBridge(webkitTransport())} />);
