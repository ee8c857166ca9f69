// Settings: the two global shortcuts, and a plain word where this desktop cannot give them.
import { useEffect, useState } from 'react';
import { CheckRow, Section } from '../../components/ui/Controls';
import type { KeyNames } from '../../lib/keys';
import type { Preferences } from '../../lib/model';
import { usePage, useT } from '../../lib/page';

/** The desktop may answer a while after the switch (its portal can ask the user first). */
const ASK_AGAIN_MS = 1500;
const MAX_ASKS = 4;

export function GlobalShortcutsSection({ preferences, keys }: { preferences: Preferences; keys: KeyNames }) {
  const page = usePage();
  const T = useT();
  const enabled = preferences.globalShortcutsEnabled;
  const [available, setAvailable] = useState<boolean | null>(null);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = (left: number) => {
      page.bridge.invoke('global_shortcuts_status').then(
        (r) => {
          if (!alive || !r || typeof r !== 'object') return;
          const a = typeof r.available === 'boolean' ? r.available : null;
          setAvailable(a);
          if (a === null && enabled && left > 1) timer = setTimeout(() => ask(left - 1), ASK_AGAIN_MS);
        },
        () => undefined,
      );
    };
    ask(MAX_ASKS);
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
    };
  }, [page, enabled]);

  return (
    <Section title={T('shortcutsTitle')} hint={T('shortcutsDescription')}>
      <CheckRow
        checked={enabled}
        onChange={(v) => void page.setPreference('globalShortcutsEnabled', v)}
        title={T('enableGlobalShortcuts')}
        detail={`${keys.toggleApp} · ${T('shortcutToggleApp')} \u00a0·\u00a0 ${keys.launchLast} · ${T('shortcutLaunchLast')}`}
      />
      {enabled && available === false ? (
        <p className="hint" role="status">
          {T('shortcutsUnavailable')}
        </p>
      ) : null}
    </Section>
  );
}
