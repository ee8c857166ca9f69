import { useCallback, useState } from 'react';
import { GhostButton } from '../../components/ui/Button';
import { CheckRow } from '../../components/ui/Controls';
import type { Profile, SharedItemStatus } from '../../lib/wire';
import type { TKey } from '../../lib/i18n';
import { usePage, useT } from '../../lib/page';
import { useLoadedList } from '../../lib/useLoadedList';

const PROBLEMS = new Set(['broken-link', 'unlinkable']);
const isStatus = (s: unknown): s is SharedItemStatus => Boolean(s) && typeof (s as SharedItemStatus).item === 'string';

/**
 * The edit dialog's "Shared setup" for a CLI profile: the switch, and what each shared item
 * is in the profile's folder. A broken link or an item that cannot be linked is shown with
 * its reason; an own copy can be set aside so the shared item takes its place.
 */
export function SharedSetupSection({
  profile,
  sourceFolder,
}: {
  profile: Pick<Profile, 'id' | 'name' | 'sharedSetup'>;
  sourceFolder: string;
}) {
  const page = usePage();
  const T = useT();
  const [enabled, setEnabled] = useState(Boolean(profile.sharedSetup));
  const [busy, setBusy] = useState<string | null>(null);
  const fetch = useCallback(() => page.bridge.invoke('shared_setup_status', { id: profile.id }), [page, profile.id]);
  const { items, reload: load, alive } = useLoadedList(fetch, isStatus, page.flashError);

  const toggle = async (on: boolean) => {
    setBusy('switch');
    try {
      const p = await page.bridge.invoke('set_shared_setup', { id: profile.id, enabled: on });
      if (alive.current) setEnabled(Boolean(p?.sharedSetup ?? on));
      await page.refreshProfiles();
    } catch (e) {
      page.flashError(e);
    } finally {
      if (alive.current) setBusy(null);
    }
    await load();
  };

  const takeShared = async (item: string) => {
    if (
      !(await page.confirm({
        title: T('sharedUseSharedConfirm').replace('{item}', item),
        message: '',
        detail: item,
        confirmLabel: T('sharedUseShared'),
      }))
    )
      return;
    setBusy(item);
    try {
      const aside = await page.bridge.invoke('use_shared_item', { id: profile.id, item });
      page.flashSuccess(`${T('toast.sharedLinked')} · ${item}${typeof aside === 'string' ? ` → ${aside}` : ''}`);
    } catch (e) {
      page.flashError(e);
    } finally {
      if (alive.current) setBusy(null);
    }
    await load();
  };

  return (
    <section className="storage shared-setup" aria-label={T('sharedSetupTitle')}>
      <h3 className="section-title">{T('sharedSetupTitle')}</h3>
      <CheckRow
        checked={enabled}
        onChange={(v) => void toggle(v)}
        title={T('sharedSetupToggle')}
        detail={T('sharedSetupHelp').replace('{folder}', sourceFolder)}
      />
      {items === null ? (
        <p className="muted">…</p>
      ) : (
        <ul className="item-list" aria-label={T('sharedSetupTitle')}>
          {items.map((s) => (
            <li key={s.item} className="item-row" data-state={s.state}>
              <code className="item-name">{s.item}</code>
              <span className={`item-state${PROBLEMS.has(s.state) ? ' item-state-problem' : ''}`} title={s.detail || undefined}>
                {T(`sharedState.${s.state}` as TKey) || s.state}
              </span>
              {enabled && s.state === 'own-copy' && !s.servers ? (
                <GhostButton small busy={busy === s.item} disabled={busy !== null} onClick={() => void takeShared(s.item)}>
                  {T('sharedUseShared')}
                </GhostButton>
              ) : null}
              {s.servers && s.servers.length > 0 ? (
                <ul className="item-servers" aria-label={s.item}>
                  {s.servers.map((v) => (
                    <li key={v.name} data-state={v.state}>
                      <code>{v.name}</code> {T(`mcpState.${v.state}` as TKey)}
                    </li>
                  ))}
                </ul>
              ) : null}
              {/* Where a broken link points, or why the system refused the link: never silent. */}
              {PROBLEMS.has(s.state) && s.detail ? (
                <span className="item-detail" dir="auto">
                  {s.detail}
                </span>
              ) : null}
            </li>
          ))}
        </ul>
      )}
      {!enabled ? <p className="hint hint-faint">{T('sharedSetupOff')}</p> : null}
    </section>
  );
}
