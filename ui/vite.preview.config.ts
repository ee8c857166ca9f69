import { defineConfig } from 'vite';

// Development-only build of the page over the fake bridge, for looking at screens in a
// browser. It never reaches ui/dist.
export default defineConfig({
  root: 'dev',
  publicDir: false,
  esbuild: { jsx: 'automatic' },
  build: { outDir: process.env.VELMORA_PREVIEW_OUT ?? '/tmp/velmora-ui-preview', emptyOutDir: true },
});
