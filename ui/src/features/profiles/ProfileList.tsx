// The main list: the official application row, the selected kind's profiles (or the
// placeholder) and drag-and-drop reordering.
import { useEffect, useMemo, useRef, useState } from 'react';
import { usePage, useT } from '../../lib/page';
import { useProfileUsage } from './useProfileUsage';
import { dropOrder } from '../../lib/profiles';
import type { AppDescriptor, InstalledApp, Profile } from '../../lib/wire';
import { EmptyState } from './EmptyState';
import { OfficialAppRow } from './OfficialAppRow';
import { ProfileCard, type RowHandlers } from './ProfileCard';
import type { ProfileActions } from './profileActions';

interface ProfileListProps {
  descriptor: AppDescriptor;
  installed: InstalledApp | undefined;
  /** The installed list is known and lacks the selected kind. */
  appMissing: boolean;
  profiles: Profile[];
  busyIds: ReadonlySet<string>;
  actions: ProfileActions;
  onOpenEdit: (p: Profile) => void;
  onCreate: () => void;
  onReorder: (orderedIds: string[]) => void;
}

export function ProfileList({
  descriptor,
  installed,
  appMissing,
  profiles,
  busyIds,
  actions,
  onOpenEdit,
  onCreate,
  onReorder,
}: ProfileListProps) {
  const T = useT();
  const [dragOverId, setDragOverId] = useState<string | null>(null);
  const [announcement, setAnnouncement] = useState('');
  const dragged = useRef<string | null>(null);
  // The row that holds the list's one Tab stop: the one focused last, else the first.
  const [currentId, setCurrentId] = useState<string | null>(null);
  const current = profiles.some((p) => p.id === currentId) ? currentId : (profiles[0]?.id ?? null);
  // The row moved from the keyboard keeps the focus once the list has its new order.
  const refocus = useRef<string | null>(null);

  // Rows keep one handler object for the page's life; it reads the latest props here.
  const latest = useRef({ profiles, actions, onOpenEdit, onReorder, T });
  latest.current = { profiles, actions, onOpenEdit, onReorder, T };

  useEffect(() => {
    const id = refocus.current;
    if (!id) return;
    refocus.current = null;
    const row = [...document.querySelectorAll<HTMLElement>('.profile-row')].find((r) => r.dataset.profileId === id);
    const target = row?.querySelector<HTMLElement>('.row-main');
    if (target && document.activeElement !== target) target.focus();
  }, [profiles]);

  const handlers = useMemo<RowHandlers>(() => {
    const clear = () => {
      dragged.current = null;
      setDragOverId(null);
    };
    return {
      launch: (p) => void latest.current.actions.launch(p),
      stop: (p) => void latest.current.actions.stop(p),
      restart: (p) => void latest.current.actions.restart(p),
      resetLogin: (p) => void latest.current.actions.resetLogin(p),
      remove: (p) => void latest.current.actions.remove(p),
      revealData: (p) => void latest.current.actions.revealData(p),
      wrapper: (p) => void latest.current.actions.wrapper(p),
      open: (p) => latest.current.onOpenEdit(p),
      focusRow: (id) => setCurrentId((cur) => (cur === id ? cur : id)),
      focusOther(id, to) {
        const ids = latest.current.profiles.map((p) => p.id);
        const at = ids.indexOf(id);
        const target = to === 'first' ? ids[0] : to === 'last' ? ids[ids.length - 1] : ids[at + (to === 'next' ? 1 : -1)];
        if (!target || target === id) return;
        const row = [...document.querySelectorAll<HTMLElement>('.profile-row')].find((r) => r.dataset.profileId === target);
        row?.querySelector<HTMLElement>('.row-main')?.focus();
      },
      move(id, delta) {
        const ids = latest.current.profiles.map((p) => p.id);
        const from = ids.indexOf(id);
        const to = from + delta;
        if (from < 0 || to < 0 || to >= ids.length) return;
        const order = [...ids];
        order.splice(from, 1);
        order.splice(to, 0, id);
        const name = latest.current.profiles[from]?.name ?? '';
        refocus.current = id;
        latest.current.onReorder(order);
        setAnnouncement(
          latest.current
            .T('reorderMoved')
            .replace('{name}', name)
            .replace('{position}', String(to + 1))
            .replace('{count}', String(ids.length)),
        );
      },
      dragStart(id, e) {
        dragged.current = id;
        try {
          e.dataTransfer.effectAllowed = 'move';
          e.dataTransfer.setData('text/plain', id);
        } catch {
          // Some engines refuse data on synthetic drags; the id is kept here anyway.
        }
      },
      dragOver(id, e) {
        if (!dragged.current || dragged.current === id) return;
        e.preventDefault();
        try {
          e.dataTransfer.dropEffect = 'move';
        } catch {
          // ignore
        }
        setDragOverId((cur) => (cur === id ? cur : id));
      },
      dragLeave(id) {
        setDragOverId((cur) => (cur === id ? null : cur));
      },
      dragEnd: clear,
      drop(id, e) {
        e.preventDefault();
        const ids = latest.current.profiles.map((p) => p.id);
        const order = dropOrder(ids, dragged.current, id);
        clear();
        if (order) latest.current.onReorder(order);
      },
    };
  }, []);

  const page = usePage();
  const usageById = useProfileUsage(
    page.bridge,
    profiles.map((p) => p.id),
  );
  const supportsWrappers = Boolean(descriptor.platformSupport?.supportsWrappers);
  const draggable = profiles.length > 1;

  return (
    <div className="list">
      <OfficialAppRow
        descriptor={descriptor}
        installed={installed}
        officialBusy={busyIds.has(`official-${descriptor.kind}`)}
        onEnable={() => void actions.launchOfficial(descriptor.kind, descriptor.displayName)}
      />
      {profiles.length === 0 ? (
        <EmptyState displayName={descriptor.displayName} onCreate={onCreate} />
      ) : (
        profiles.map((p) => (
          <ProfileCard
            key={p.id}
            profile={p}
            busy={busyIds.has(p.id)}
            wrapBusy={busyIds.has(`wrap-${p.id}`)}
            dropTarget={dragOverId === p.id}
            supportsWrappers={supportsWrappers}
            draggable={draggable}
            appMissing={appMissing}
            usage={usageById.get(p.id)}
            current={p.id === current}
            handlers={handlers}
          />
        ))
      )}
      <div className="sr-only" role="status" aria-live="polite" data-testid="reorder-announcement">
        {announcement}
      </div>
    </div>
  );
}
