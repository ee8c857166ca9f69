import { memo } from 'react';
import { AppMark } from '../../components/ui/BrandMarks';
import { IconButton } from '../../components/ui/Button';
import { ClockIcon, FolderIcon, GearIcon, PlusIcon, RefreshIcon, WrenchIcon } from '../../components/ui/icons';
import type { KeyNames } from '../../lib/keys';
import { isCliKind } from '../../lib/kinds';
import type { AppDescriptor } from '../../lib/wire';
import { useT } from '../../lib/page';

interface ToolbarProps {
  apps: AppDescriptor[];
  selectedKind: string;
  supportsWrappers: boolean;
  keys: KeyNames;
  onSelectKind: (kind: string) => void;
  onSettings: () => void;
  onDiagnostics: () => void;
  onRevealWrappers: () => void;
  onRefresh: () => void;
  onHistory: () => void;
  onCreate: () => void;
}

/**
 * The switch's spoken name holds its visible label ("CLI") as a word of its own: a label in
 * parentheses ("Claude Code (CLI)") does not count as the name containing it.
 */
export function switcherName(displayName: string, cli: boolean): string {
  if (!cli) return displayName;
  const bare = displayName.replace(/\s*\(CLI\)\s*$/, '');
  if (bare !== displayName) return `${bare} CLI`;
  return /\bCLI\b/.test(displayName) ? displayName : `${displayName} CLI`;
}

function ToolbarView(p: ToolbarProps) {
  const T = useT();
  return (
    <header className="toolbar">
      <div className="brand">
        <h1 className="brand-title">Velmora</h1>
        <button type="button" className="brand-gear" aria-label={T('settings')} title={T('settings')} onClick={p.onSettings}>
          <GearIcon size={18} />
        </button>
      </div>
      <div className="pill switcher" role="group" aria-label={T('appSwitcher')}>
        {p.apps.map((d) => {
          const active = d.kind === p.selectedKind;
          return (
            <button
              key={d.kind}
              type="button"
              className={`switch-btn${active ? ' switch-on' : ''}`}
              aria-pressed={active}
              aria-label={switcherName(d.displayName, isCliKind(d.kind))}
              title={d.displayName}
              onClick={() => p.onSelectKind(d.kind)}
            >
              <span className="mark-disc">
                <AppMark kind={d.kind} size={22} />
              </span>
              {isCliKind(d.kind) ? <span className="cli-tag">CLI</span> : null}
            </button>
          );
        })}
      </div>
      <div className="pill tools">
        <IconButton label={T('openDiagnostics')} onClick={p.onDiagnostics}>
          <WrenchIcon size={18} />
        </IconButton>
        {p.supportsWrappers ? (
          <IconButton label={T('revealWrappers')} onClick={p.onRevealWrappers}>
            <FolderIcon size={18} />
          </IconButton>
        ) : null}
        <IconButton label={T('refresh')} tooltip={`${T('refresh')}  (${p.keys.refresh})`} onClick={p.onRefresh}>
          <RefreshIcon size={18} />
        </IconButton>
        <IconButton label={T('openHistory')} onClick={p.onHistory}>
          <ClockIcon size={18} />
        </IconButton>
      </div>
      <span className="toolbar-spacer" />
      <button
        type="button"
        className="add-btn"
        aria-label={T('newProfile')}
        title={`${T('newProfile')}  (${p.keys.newProfile})`}
        onClick={p.onCreate}
      >
        <PlusIcon size={24} />
      </button>
    </header>
  );
}

export const Toolbar = memo(ToolbarView);
