// The page's own facts per application kind.

/**
 * The page's own facts per kind, in the back-end's order: the page needs them before the
 * first reply (FALLBACK_STATE) and for a kind it was not told about. `backendFacts.test.ts`
 * compares them with what `list_supported_apps` answers. `brand` picks the mark the page
 * draws; `fallbackDataDir` is the official data folder FALLBACK_STATE shows: a console
 * tool's folder in the home folder, which is the same on every platform, and nothing for a
 * desktop application, whose folder only the shell knows.
 */
export const KIND_FACTS = [
  {
    kind: 'claude',
    flavor: 'desktop',
    displayName: 'Claude Desktop',
    officialName: 'Claude Desktop Official',
    downloadUrl: 'https://claude.ai/download',
    installCommand: null,
    brand: 'claude',
    fallbackDataDir: '',
  },
  {
    kind: 'claude-cli',
    flavor: 'cli',
    displayName: 'Claude Code (CLI)',
    officialName: 'Claude Code CLI',
    downloadUrl: 'https://docs.anthropic.com/en/docs/claude-code/setup',
    installCommand: 'npm install -g @anthropic-ai/claude-code',
    brand: 'claude',
    fallbackDataDir: '~/.claude',
  },
  {
    kind: 'codex',
    flavor: 'desktop',
    displayName: 'Codex',
    officialName: 'Codex Official',
    downloadUrl: 'https://openai.com/codex/',
    installCommand: null,
    brand: 'codex',
    fallbackDataDir: '',
  },
  {
    kind: 'codex-cli',
    flavor: 'cli',
    displayName: 'Codex CLI',
    officialName: 'Codex CLI',
    downloadUrl: 'https://github.com/openai/codex',
    installCommand: 'npm install -g @openai/codex',
    brand: 'codex',
    fallbackDataDir: '~/.codex',
  },
] as const;

export type AppKind = (typeof KIND_FACTS)[number]['kind'];

function kindFacts(kind: string) {
  return KIND_FACTS.find((f) => f.kind === kind);
}

// A kind the page does not know draws the Codex mark, as before.
export function appBrand(kind: string): 'claude' | 'codex' {
  return kindFacts(kind)?.brand ?? 'codex';
}

export function isCliKind(kind: string): boolean {
  return kindFacts(kind)?.flavor === 'cli';
}

/** The variable that gives a console tool its profile's folder (null for desktop kinds). */
export function isolationVariable(kind: string): string | null {
  if (kind === 'claude-cli') return 'CLAUDE_CONFIG_DIR';
  if (kind === 'codex-cli') return 'CODEX_HOME';
  return null;
}
