import { useEffect, useRef, useState } from 'react';
import { AppMark } from '../../components/ui/BrandMarks';
import { Badge } from '../../components/ui/Badge';
import { PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import { CopyIcon, DownloadIcon, LinkIcon, RefreshIcon } from '../../components/ui/icons';
import { isCliKind } from '../../lib/kinds';
import type { AppDescriptor, InstalledApp } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

export const INSTALL_POLL_MS = 3000;
export const INSTALL_POLL_MAX_TICKS = 60;

interface OfficialAppRowProps {
  descriptor: AppDescriptor;
  installed: InstalledApp | undefined;
  officialBusy: boolean;
  onEnable: () => void;
}

export function OfficialAppRow({ descriptor: d, installed, officialBusy, onEnable }: OfficialAppRowProps) {
  const page = usePage();
  const T = useT();
  // The kind whose command-line tool is being installed; the mark belongs to this row.
  const [installingKind, setInstallingKind] = useState<string | null>(null);
  const poll = useRef<{ timer: ReturnType<typeof setInterval>; ticks: number; kind: string } | null>(null);

  const stopPoll = () => {
    if (poll.current) clearInterval(poll.current.timer);
    poll.current = null;
  };

  useEffect(() => stopPoll, []);

  // The tool has turned up while the poll runs: done.
  useEffect(() => {
    if (poll.current && installed && installed.kind === poll.current.kind) {
      stopPoll();
      setInstallingKind(null);
    }
  }, [installed]);

  const canInstall = !installed && isCliKind(d.kind) && Boolean(d.installCommand);
  const installing = installingKind !== null && installingKind === d.kind;

  const install = () => {
    if (!d.installCommand || installingKind !== null) return;
    const kind = d.kind;
    setInstallingKind(kind);
    page.bridge.invoke('install_cli', { kind }).catch((e: unknown) => {
      setInstallingKind((k) => (k === kind ? null : k));
      page.flashError(e);
    });
    stopPoll();
    const state = {
      ticks: 0,
      kind,
      timer: setInterval(() => {
        state.ticks += 1;
        void page.refreshInstalled();
        if (state.ticks > INSTALL_POLL_MAX_TICKS) {
          stopPoll();
          setInstallingKind((k) => (k === kind ? null : k));
        }
      }, INSTALL_POLL_MS),
    };
    poll.current = state;
  };

  let badge;
  if (installed) {
    badge = (
      <Badge tone="running">
        {T('installed')}
        {installed.version ? ` · ${installed.version}` : ''}
      </Badge>
    );
  } else {
    badge = <Badge tone="error">{installing ? T('installing') : T('officialAppMissing')}</Badge>;
  }

  let line;
  if (installed) line = <span title={installed.appPath}>{installed.appPath}</span>;
  else if (isCliKind(d.kind) && d.installCommand) line = <code title={d.installCommand}>{d.installCommand}</code>;
  else line = <span title={d.downloadUrl}>{d.downloadUrl}</span>;

  return (
    <div className="row official-row">
      {/* The official row keeps its place: no grip, as on every row that cannot be dragged. */}
      <div className="row-grip" />
      <span className="avatar avatar-brand">
        <AppMark kind={d.kind} size={22} title={d.displayName} />
      </span>
      <div className="row-main row-main-static">
        <span className="row-title">
          <span className="row-name" dir="auto">
            {d.officialName}
          </span>
          {badge}
        </span>
        <span className="row-link" dir="auto">
          {line}
        </span>
      </div>
      <div className="row-status">
        <SmallIconButton label={T('refresh')} onClick={() => void page.refreshInstalled()}>
          <RefreshIcon />
        </SmallIconButton>
      </div>
      <div className="row-actions">
        {canInstall ? (
          <PrimaryButton
            icon={<DownloadIcon size={14} />}
            busy={installing}
            disabled={installing}
            title={d.installCommand ?? undefined}
            onClick={install}
          >
            {installing ? T('installing') : T('installOneClick')}
          </PrimaryButton>
        ) : (
          <PrimaryButton disabled={!installed || officialBusy} onClick={onEnable}>
            {T('openOfficialApp')}
          </PrimaryButton>
        )}
        {canInstall ? (
          <SmallIconButton
            label="copy install command"
            tooltip={d.installCommand ?? undefined}
            onClick={() => {
              page.bridge.shell('copy_text', { text: d.installCommand ?? '' }).then(
                () => page.flashSuccess(`${T('copied')} · ${d.installCommand ?? ''}`),
                (e: unknown) => page.flashError(e),
              );
            }}
          >
            <CopyIcon />
          </SmallIconButton>
        ) : null}
        {!installed ? (
          <SmallIconButton
            label="open download page"
            tooltip={d.downloadUrl}
            onClick={() => {
              page.bridge.invoke('open_external', { url: d.downloadUrl }).catch((e: unknown) => page.flashError(e));
            }}
          >
            <LinkIcon />
          </SmallIconButton>
        ) : null}
      </div>
    </div>
  );
}
