import { memo, type DragEvent, type KeyboardEvent } from 'react';
import { Avatar } from '../../components/ui/Avatar';
import { Badge } from '../../components/ui/Badge';
import { PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import {
  FolderIcon,
  GripIcon,
  PackageIcon,
  PencilIcon,
  PlayIcon,
  RefreshIcon,
  LogOutIcon,
  StopIcon,
  TrashIcon,
} from '../../components/ui/icons';
import type { Profile } from '../../lib/model';
import { useT } from '../../lib/page';
import type { ProfileUsage } from '../../lib/usage';
import { UsageMeter } from './UsageMeter';

/** Stable callbacks shared by every row; they read the page's current state when called. */
export interface RowHandlers {
  launch(p: Profile): void;
  stop(p: Profile): void;
  restart(p: Profile): void;
  resetLogin(p: Profile): void;
  remove(p: Profile): void;
  revealData(p: Profile): void;
  wrapper(p: Profile): void;
  open(p: Profile): void;
  /** Moves the row one place up (-1) or down (+1), from the keyboard. */
  move(id: string, delta: -1 | 1): void;
  dragStart(id: string, e: DragEvent): void;
  dragOver(id: string, e: DragEvent): void;
  dragLeave(id: string): void;
  dragEnd(): void;
  drop(id: string, e: DragEvent): void;
}

export interface ProfileCardProps {
  profile: Profile;
  busy: boolean;
  wrapBusy: boolean;
  dropTarget: boolean;
  supportsWrappers: boolean;
  draggable: boolean;
  /** The official row says the application is not found: nothing can be launched or generated. */
  appMissing: boolean;
  /** The account and its figures, once the back-end has read them. */
  usage?: ProfileUsage;
  handlers: RowHandlers;
}

function ProfileCardView({ profile: p, busy, wrapBusy, dropTarget, supportsWrappers, draggable, appMissing, usage, handlers: h }: ProfileCardProps) {
  const T = useT();
  const running = Boolean(p.isRunning);
  const wrapLabel = p.generatedAppPath ? T('revealApp') : T('generateApp');
  const onKeyDown = (e: KeyboardEvent) => {
    if (!draggable || !e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
    e.preventDefault();
    h.move(p.id, e.key === 'ArrowUp' ? -1 : 1);
  };
  const launchLabel = running ? T('stop') : T('launch');
  return (
    <div
      className={`row profile-row${running ? ' is-running' : ''}${dropTarget ? ' is-drop' : ''}`}
      data-profile-id={p.id}
      draggable={draggable}
      onKeyDown={onKeyDown}
      onDragStart={(e) => h.dragStart(p.id, e)}
      onDragOver={(e) => h.dragOver(p.id, e)}
      onDragLeave={() => h.dragLeave(p.id)}
      onDragEnd={() => h.dragEnd()}
      onDrop={(e) => h.drop(p.id, e)}
    >
      {/* A lone row has nowhere to go: no grip then. */}
      {draggable ? (
        <div className="row-grip grip-draggable" title={`${T('dragHandleHint')} · ${T('reorderKeysHint')}`}>
          <GripIcon />
        </div>
      ) : (
        <div className="row-grip" />
      )}
      <Avatar name={p.name} color={p.color} />
      <button
        type="button"
        className="row-main"
        aria-keyshortcuts={draggable ? 'Alt+ArrowUp Alt+ArrowDown' : undefined}
        onClick={() => h.open(p)}
      >
        <span className="row-title">
          <span className="row-name" dir="auto">
            {p.name}
          </span>
          <span className="row-pencil">
            <PencilIcon size={14} />
          </span>
        </span>
        <span className="row-sub" title={p.dataDir} dir="auto">
          {p.dataDir}
        </span>
        {/* A variable where Velmora runs wins over this profile's own login: said, never removed. */}
        {typeof p.loginOverride === 'string' && p.loginOverride ? (
          <span className="row-sub row-warning" data-testid="login-override">
            {T('loginOverrideNote').replace('{variable}', p.loginOverride)}
          </span>
        ) : null}
        <UsageMeter usage={usage} />
      </button>
      <div className="row-status">
        {running ? <Badge tone="running">{T('running')}</Badge> : <Badge tone="muted">{T('stopped')}</Badge>}
      </div>
      <div className="row-actions">
        {running ? (
          <>
            <PrimaryButton danger className="btn-compact" aria-label={launchLabel} title={launchLabel} icon={<StopIcon size={14} />} disabled={busy} onClick={() => h.stop(p)}>
              {T('stop')}
            </PrimaryButton>
            <SmallIconButton label={T('restart')} disabled={busy} onClick={() => h.restart(p)}>
              <RefreshIcon />
            </SmallIconButton>
          </>
        ) : (
          <PrimaryButton
            className="btn-compact"
            aria-label={launchLabel}
            title={appMissing ? T('officialAppMissing') : launchLabel}
            icon={<PlayIcon size={14} />}
            disabled={busy || appMissing}
            onClick={() => h.launch(p)}
          >
            {T('launch')}
          </PrimaryButton>
        )}
        <SmallIconButton label={T('resetLogin')} disabled={busy} onClick={() => h.resetLogin(p)}>
          <LogOutIcon />
        </SmallIconButton>
        <SmallIconButton label={T('revealData')} onClick={() => h.revealData(p)}>
          <FolderIcon />
        </SmallIconButton>
        {supportsWrappers ? (
          <SmallIconButton label={wrapLabel} disabled={busy || wrapBusy || (appMissing && !p.generatedAppPath)} onClick={() => h.wrapper(p)}>
            <PackageIcon />
          </SmallIconButton>
        ) : null}
        <SmallIconButton label={T('delete')} danger disabled={busy} onClick={() => h.remove(p)}>
          <TrashIcon />
        </SmallIconButton>
      </div>
    </div>
  );
}

/** A row is redrawn only when something it shows, or one of its flags, changes. */
export function rowPropsEqual(a: ProfileCardProps, b: ProfileCardProps): boolean {
  const p = a.profile;
  const q = b.profile;
  return (
    p.id === q.id &&
    p.name === q.name &&
    p.color === q.color &&
    p.dataDir === q.dataDir &&
    p.generatedAppPath === q.generatedAppPath &&
    p.loginOverride === q.loginOverride &&
    Boolean(p.isRunning) === Boolean(q.isRunning) &&
    a.busy === b.busy &&
    a.wrapBusy === b.wrapBusy &&
    a.dropTarget === b.dropTarget &&
    a.supportsWrappers === b.supportsWrappers &&
    a.draggable === b.draggable &&
    a.appMissing === b.appMissing &&
    a.usage === b.usage &&
    a.handlers === b.handlers
  );
}

export const ProfileCard = memo(ProfileCardView, rowPropsEqual);
