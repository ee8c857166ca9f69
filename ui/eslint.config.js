import path from 'node:path';
import { fileURLToPath } from 'node:url';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

const root = path.dirname(fileURLToPath(import.meta.url));
const src = path.join(root, 'src');

// Which layer a file belongs to: app, one feature, components, lib or testing.
function layerOf(file) {
  const rel = path.relative(src, file);
  if (rel.startsWith('..')) return null;
  const [top, second] = rel.split(path.sep);
  if (top === 'features') return `features/${second}`;
  return top;
}

// Layers may import only downwards: app → features → components → lib. Features never
// import one another, nothing imports the app, and production code never imports testing.
const boundaries = {
  meta: { type: 'problem', schema: [] },
  create(context) {
    const file = context.filename;
    const from = layerOf(file);
    if (!from) return {};
    const isTest = /\.test\.tsx?$/.test(file);
    return {
      ImportDeclaration(node) {
        const source = node.source.value;
        if (typeof source !== 'string' || !source.startsWith('.')) return;
        const to = layerOf(path.resolve(path.dirname(file), source));
        if (!to || to === from) return;
        let reason = null;
        if (to === 'app' && !isTest && from !== 'testing' && from !== 'main.tsx') reason = 'only the entry and tests may import the app';
        else if (to === 'testing' && !isTest && from !== 'testing') reason = 'production code must not import testing helpers';
        else if (from.startsWith('features/') && to.startsWith('features/') && !isTest)
          reason = `features must not import each other (${from} → ${to})`;
        else if ((from === 'lib' || from === 'components') && (to === 'app' || to.startsWith('features/')))
          reason = `${from} must not import ${to}`;
        else if (from === 'lib' && to === 'components') reason = 'lib must not import components';
        if (reason) context.report({ node: node.source, message: reason });
      },
    };
  },
};

// Barrel files hide the real module a name comes from; every import names its file.
const noBarrels = {
  meta: { type: 'problem', schema: [] },
  create(context) {
    const base = path.basename(context.filename);
    return {
      Program(node) {
        if (/^index\.(ts|tsx|js|jsx)$/.test(base)) context.report({ node, message: 'no index (barrel) files' });
      },
      ExportAllDeclaration(node) {
        context.report({ node, message: 'no re-exports (barrel style)' });
      },
    };
  },
};

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks, velmora: { rules: { boundaries, 'no-barrels': noBarrels } } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'error',
      '@typescript-eslint/consistent-type-imports': 'error',
      'velmora/boundaries': 'error',
      'velmora/no-barrels': 'error',
      'no-restricted-syntax': [
        'error',
        {
          selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
          message: 'Back-end text is never inserted as HTML.',
        },
        {
          selector: 'AssignmentExpression[left.property.name=/^(innerHTML|outerHTML)$/]',
          message: 'Back-end text is never inserted as HTML.',
        },
      ],
    },
  },
  {
    files: ['*.config.{ts,js}', 'scripts/**/*.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
);
