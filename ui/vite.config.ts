import { defineConfig, type Plugin } from 'vitest/config';

// The assets come from the page's own origin; the attribute only adds a CORS mode that
// the shell's custom scheme has no use for.
function dropCrossorigin(): Plugin {
  return {
    name: 'velmora-drop-crossorigin',
    enforce: 'post',
    transformIndexHtml: (html) => html.replace(/\s+crossorigin(?=[\s>])/g, ''),
  };
}

// The shell embeds exactly three files (document, script, stylesheet), so nothing may be
// split out, inlined into the document or copied from a public folder.
export default defineConfig({
  plugins: [dropCrossorigin()],
  publicDir: false,
  esbuild: { jsx: 'automatic', legalComments: 'none' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2021',
    cssCodeSplit: false,
    sourcemap: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: true,
    rollupOptions: {
      input: 'index.html',
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['src/testing/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    css: false,
    restoreMocks: true,
  },
});
