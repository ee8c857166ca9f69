import { memo, useEffect, useRef, type DragEvent, type KeyboardEvent, type MouseEvent } from 'react';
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
import type { Profile } from '../../lib/wire';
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
  /** The focus is somewhere in this row: it becomes the list's one Tab stop. */
  focusRow(id: string): void;
  /** Puts the focus on another row (ArrowUp/ArrowDown, Home/End). */
  focusOther(id: string, to: 'previous' | 'next' | 'first' | 'last'): void;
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
  /** The row the list's one Tab stop is in. */
  current: boolean;
  handlers: RowHandlers;
}

function ProfileCardView({
  profile: p,
  busy,
  wrapBusy,
  dropTarget,
  supportsWrappers,
  draggable,
  appMissing,
  usage,
  current,
  handlers: h,
}: ProfileCardProps) {
  const T = useT();
  const running = Boolean(p.isRunning);
  const wrapLabel = p.generatedAppPath ? T('revealApp') : T('generateApp');
  // The list is one Tab stop, as a desktop list view is: ArrowUp and ArrowDown (Home, End)
  // go from row to row, ArrowLeft and ArrowRight through the row's name and its actions;
  // Alt with ArrowUp or ArrowDown moves the row.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.ctrlKey || e.metaKey || e.shiftKey) return;
    if (e.altKey) {
      if (!draggable || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
      e.preventDefault();
      h.move(p.id, e.key === 'ArrowUp' ? -1 : 1);
      return;
    }
    const rowTo = { ArrowUp: 'previous', ArrowDown: 'next', Home: 'first', End: 'last' } as const;
    if (e.key in rowTo) {
      e.preventDefault();
      h.focusOther(p.id, rowTo[e.key as keyof typeof rowTo]);
      return;
    }
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    const stops = [...(rowRef.current?.querySelectorAll<HTMLElement>('[data-roving]:not(:disabled)') ?? [])];
    const at = stops.indexOf(document.activeElement as HTMLElement);
    // In a right-to-left page ArrowLeft goes on to the next control.
    const rtl = rowRef.current ? getComputedStyle(rowRef.current).direction === 'rtl' : false;
    const step = (e.key === 'ArrowRight') !== rtl ? 1 : -1;
    const next = stops[Math.min(stops.length - 1, Math.max(0, at + step))];
    if (!next || next === document.activeElement) return;
    e.preventDefault();
    next.focus();
  };
  const launchLabel = running ? T('stop') : T('launch');
  const rowRef = useRef<HTMLDivElement>(null);
  // The action pressed last. Its button is disabled while the action runs and Launch and
  // Stop swap: once the row is idle again, the focus goes back to that action's button (or
  // the one now in its place) unless the user has put it somewhere else meanwhile.
  const pressed = useRef<string | null>(null);
  // Where the focus was put while the pressed action's own button is not back yet (Restart
  // while the list still shows the row stopped): it moves on once that button is there.
  const placed = useRef<HTMLElement | null>(null);
  const notePressed = (e: MouseEvent) => {
    const action = (e.target as HTMLElement).closest<HTMLElement>('[data-action]')?.dataset.action;
    if (action) pressed.current = action;
  };
  useEffect(() => {
    const action = pressed.current;
    const row = rowRef.current;
    if (busy || !action || !row) return;
    const active = document.activeElement;
    const lost =
      !active || active === document.body || active === placed.current || (row.contains(active) && (active as HTMLButtonElement).disabled);
    const own = row.querySelector<HTMLElement>(`[data-action="${action}"]:not(:disabled)`);
    if (!lost || own) {
      pressed.current = null;
      placed.current = null;
    }
    if (!lost) return;
    const target = own ?? row.querySelector<HTMLElement>('[data-action="primary"]:not(:disabled)');
    target?.focus();
    if (!own) placed.current = target;
  }, [busy, running]);
  return (
    <div
      ref={rowRef}
      className={`row profile-row${running ? ' is-running' : ''}${dropTarget ? ' is-drop' : ''}`}
      data-profile-id={p.id}
      draggable={draggable}
      onKeyDown={onKeyDown}
      onFocus={() => h.focusRow(p.id)}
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
      {/* Named "Edit <name>" with the data folder as its description; a click on the folder
          opens the dialog too. */}
      <div
        className="row-text"
        onClick={(e) => (e.target === e.currentTarget || (e.target as HTMLElement).closest('.row-sub') ? h.open(p) : undefined)}
      >
        <button
          type="button"
          className="row-main"
          data-roving=""
          tabIndex={current ? 0 : -1}
          aria-label={T('editNamed').replace('{name}', p.name)}
          aria-describedby={`row-path-${p.id}`}
          aria-keyshortcuts={draggable ? 'ArrowUp ArrowDown ArrowRight Alt+ArrowUp Alt+ArrowDown' : 'ArrowUp ArrowDown ArrowRight'}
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
        </button>
        <span className="row-sub" id={`row-path-${p.id}`} title={p.dataDir} dir="auto">
          {p.dataDir}
        </span>
        {/* A variable where Velmora runs wins over this profile's own login: said, never removed. */}
        {typeof p.loginOverride === 'string' && p.loginOverride ? (
          <span className="row-sub row-warning" data-testid="login-override">
            {T('loginOverrideNote').replace('{variable}', p.loginOverride)}
          </span>
        ) : null}
        <UsageMeter usage={usage} />
      </div>
      <div className="row-status">
        {running ? <Badge tone="running">{T('running')}</Badge> : <Badge tone="muted">{T('stopped')}</Badge>}
      </div>
      <div className="row-actions" onClickCapture={notePressed}>
        {/* One button for Launch and Stop, so that the swap keeps the same element. */}
        <PrimaryButton
          danger={running}
          className="btn-compact"
          data-action="primary"
          data-roving=""
          tabIndex={-1}
          aria-label={launchLabel}
          title={!running && appMissing ? T('officialAppMissing') : launchLabel}
          icon={running ? <StopIcon size={14} /> : <PlayIcon size={14} />}
          disabled={busy || (!running && appMissing)}
          onClick={() => (running ? h.stop(p) : h.launch(p))}
        >
          {launchLabel}
        </PrimaryButton>
        {running ? (
          <SmallIconButton
            label={T('restart')}
            data-action="restart"
            data-roving=""
            tabIndex={-1}
            disabled={busy}
            onClick={() => h.restart(p)}
          >
            <RefreshIcon />
          </SmallIconButton>
        ) : null}
        <SmallIconButton
          label={T('resetLogin')}
          data-action="reset"
          data-roving=""
          tabIndex={-1}
          disabled={busy}
          onClick={() => h.resetLogin(p)}
        >
          <LogOutIcon />
        </SmallIconButton>
        <SmallIconButton label={T('revealData')} data-roving="" tabIndex={-1} onClick={() => h.revealData(p)}>
          <FolderIcon />
        </SmallIconButton>
        {supportsWrappers ? (
          <SmallIconButton
            label={wrapLabel}
            data-roving=""
            tabIndex={-1}
            disabled={busy || wrapBusy || (appMissing && !p.generatedAppPath)}
            onClick={() => h.wrapper(p)}
          >
            <PackageIcon />
          </SmallIconButton>
        ) : null}
        <SmallIconButton
          label={T('delete')}
          danger
          data-action="delete"
          data-roving=""
          tabIndex={-1}
          disabled={busy}
          onClick={() => h.remove(p)}
        >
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
    a.current === b.current &&
    a.handlers === b.handlers
  );
}

export const ProfileCard = memo(ProfileCardView, rowPropsEqual);
