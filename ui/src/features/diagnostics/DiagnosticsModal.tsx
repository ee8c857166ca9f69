import { useEffect, useState, type ReactNode } from 'react';
import { Badge } from '../../components/ui/Badge';
import { PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import { Section } from '../../components/ui/Controls';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { PulseIcon, RefreshIcon } from '../../components/ui/icons';
import { shown } from '../../lib/format';
import { KIND_FACTS } from '../../lib/kinds';
import { useLang, usePage, useT } from '../../lib/page';
import { usageParts, type ProfileUsage } from '../../lib/usage';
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

/** Every profile whose application keeps an account record or logs Velmora reads. */
function useAccounts(): ProfileUsage[] {
  const page = usePage();
  const [rows, setRows] = useState<ProfileUsage[]>([]);
  useEffect(() => {
    let alive = true;
    page.bridge
      .invoke('profile_usage', { id: null })
      .then((answer) => {
        if (alive && Array.isArray(answer)) setRows(answer.filter((u) => u.claude || u.codex || u.account.email));
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [page.bridge]);
  return rows;
}

export function DiagnosticsModal({ onClose }: { onClose: () => void }) {
  const T = useT();
  const { report, refreshing, load } = useDiagnostics();

  const installed = Array.isArray(report?.installedApps) ? report.installedApps : [];
  const instances = Array.isArray(report?.runningInstances) ? report.runningInstances : [];
  const unowned = Array.isArray(report?.unownedFolders) ? report.unownedFolders.filter((f) => typeof f === 'string') : [];
  const meta = report?.metadata;
  const overrides = Array.isArray(report?.loginOverrides) ? report.loginOverrides.filter((o) => o && typeof o.variable === 'string') : [];
  const handlers = Array.isArray(report?.accountUrlHandlers)
    ? report.accountUrlHandlers.filter((h) => h && typeof h.path === 'string')
    : [];
  const kindLabel = (kind: string) => DIAG_KINDS.find((k) => k.kind === kind)?.label ?? kind;
  const accounts = useAccounts();
  const lang = useLang();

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
                      badge={
                        entry ? <Badge tone="running">{shown(entry.version) || '?'}</Badge> : <Badge tone="error">{T('missing')}</Badge>
                      }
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
            {accounts.length > 0 ? (
              <Section title={T('usage.accountsTitle')}>
                <div className="diag-list">
                  {accounts.map((u) => {
                    const { who, figure } = usageParts(u, T, lang);
                    return (
                      <Item
                        key={u.id}
                        label={`${KIND_FACTS.find((f) => f.kind === u.appKind)?.displayName ?? u.appKind} · ${u.name}`}
                        badge={figure ? <Badge tone={u.atLimit ? 'error' : 'muted'}>{figure}</Badge> : undefined}
                        path={who ?? undefined}
                      />
                    );
                  })}
                </div>
              </Section>
            ) : null}
            {overrides.length > 0 ? (
              <Section title={T('loginOverridesTitle')}>
                <div className="diag-list">
                  {overrides.map((o) => (
                    <Item
                      compact
                      key={`${o.appKind}:${o.variable}`}
                      label={<code>{o.variable}</code>}
                      path={T('loginOverrideDiag').replace('{kind}', kindLabel(o.appKind))}
                    />
                  ))}
                </div>
              </Section>
            ) : null}
            {handlers.length > 0 ? (
              <Section title={T('urlHandlerTitle')}>
                <p className="hint">{T('urlHandlerHelp')}</p>
                <div className="diag-list">
                  {handlers.map((h) => (
                    <Item compact key={h.path} label={kindLabel(h.appKind)} path={h.path} />
                  ))}
                </div>
              </Section>
            ) : null}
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
