import type { ReactNode } from 'react';
import { Badge } from '../../components/ui/Badge';
import { PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import { Section } from '../../components/ui/Controls';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { PulseIcon, RefreshIcon } from '../../components/ui/icons';
import { KIND_FACTS, shown } from '../../lib/model';
import { useT } from '../../lib/page';
import { useDiagnostics } from './useDiagnostics';

// The page's own kinds, whatever the shell state lists.
const DIAG_KINDS: readonly { kind: string; label: string }[] = KIND_FACTS.map((f) => ({ kind: f.kind, label: f.displayName }));

function Item({ label, badge, path, compact }: { label: ReactNode; badge?: ReactNode; path?: string; compact?: boolean }) {
  return (
    <div className={`diag-item${compact ? ' diag-item-compact' : ''}`}>
      <span className="diag-label">{label}</span>
      <span className="diag-badge">{badge}</span>
      <span className="diag-path" title={path} dir="auto">
        {path}
      </span>
    </div>
  );
}

export function DiagnosticsModal({ onClose }: { onClose: () => void }) {
  const T = useT();
  const { report, refreshing, load } = useDiagnostics();

  const installed = Array.isArray(report?.installedApps) ? report.installedApps : [];
  const instances = Array.isArray(report?.runningInstances) ? report.runningInstances : [];
  const unowned = Array.isArray(report?.unownedFolders) ? report.unownedFolders.filter((f) => typeof f === 'string') : [];
  const meta = report?.metadata;

  return (
    <ModalScrim label={T('diagnosticsTitle')} onClose={onClose} size="wide">
      <DialogHeader
        title={T('diagnosticsTitle')}
        closeLabel={T('cancel')}
        onClose={onClose}
        extra={
          <SmallIconButton label={T('refresh')} disabled={refreshing} onClick={() => void load()}>
            <RefreshIcon />
          </SmallIconButton>
        }
      />
      {/* A report longer than the dialog scrolls in its body, which the keyboard can reach. */}
      <div className="dialog-body" tabIndex={0}>
        {!report ? (
          <p className="muted">…</p>
        ) : (
          <>
            <Section title={T('officialApp')}>
              <div className="diag-list">
                {DIAG_KINDS.map(({ kind, label }) => {
                  const entry = installed.find((a) => a && typeof a === 'object' && a.kind === kind);
                  return (
                    <Item
                      key={kind}
                      label={
                        <>
                          <PulseIcon size={14} /> {label}
                        </>
                      }
                      badge={entry ? <Badge tone="running">{shown(entry.version) || '?'}</Badge> : <Badge tone="error">{T('missing')}</Badge>}
                      path={entry ? shown(entry.appPath) : undefined}
                    />
                  );
                })}
              </div>
            </Section>
            <Section title={T('running')}>
              {instances.length === 0 ? (
                <p className="hint">{T('noRunningProfiles')}</p>
              ) : (
                <div className="diag-list">
                  {instances.map((r, i) => (
                    <Item key={i} label={`PID ${shown(r?.pid)}`} path={shown(r?.dataDir)} />
                  ))}
                </div>
              )}
            </Section>
            {unowned.length > 0 ? (
              <Section title={T('unownedFoldersTitle')}>
                <p className="hint">{T('unownedFoldersHelp')}</p>
                <div className="diag-list">
                  {unowned.map((folder) => (
                    <Item compact key={folder} label={T('unownedFolder')} path={folder} />
                  ))}
                </div>
              </Section>
            ) : null}
            <Section title={T('skillsTitle')}>
              <div className="diag-list">
                <Item compact label={T('profilesRoot')} path={shown(meta?.profilesRoot)} />
                <Item compact label={T('profiles')} path={shown(meta?.profilesConfig)} />
                <Item compact label={T('wrappersRoot')} path={shown(meta?.wrappersRoot)} />
                <Item compact label={T('data')} path={shown(meta?.backupsRoot)} />
              </div>
            </Section>
          </>
        )}
      </div>
      <DialogFooter>
        <PrimaryButton onClick={onClose}>{T('done')}</PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
