// Settings: the two global shortcuts, and a plain word where this desktop cannot give them.
import { useEffect, useState } from 'react';
import { CheckRow, Section } from '../../components/ui/Controls';
import { fill } from '../../lib/i18n';
import type { KeyNames } from '../../lib/keys';
import type { Preferences } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

/** The desktop may answer a while after the switch (its portal can ask the user first). */
const ASK_AGAIN_MS = 1500;
const MAX_ASKS = 4;

export function GlobalShortcutsSection({ preferences, keys }: { preferences: Preferences; keys: KeyNames }) {
  const page = usePage();
  const T = useT();
  const enabled = preferences.globalShortcutsEnabled;
  const [available, setAvailable] = useState<boolean | null>(null);
  // The chords the desktop did not give, while it gives the other one.
  const [refused, setRefused] = useState<string[]>([]);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = (left: number) => {
      page.bridge.invoke('global_shortcuts_status').then(
        (r) => {
          if (!alive || !r || typeof r !== 'object') return;
          const a = typeof r.available === 'boolean' ? r.available : null;
          setAvailable(a);
          const chords = r.chords && typeof r.chords === 'object' ? r.chords : {};
          setRefused(Object.keys(chords).filter((id) => chords[id] === false));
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
  const chordNames: Readonly<Record<string, string>> = { 'toggle-app': keys.toggleApp, 'launch-last': keys.launchLast };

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
      {enabled && available === true
        ? refused.map((id) => (
            <p className="hint" role="status" key={id}>
              {fill(T('shortcutNotHeld'), [chordNames[id] ?? id])}
            </p>
          ))
        : null}
    </Section>
  );
}
