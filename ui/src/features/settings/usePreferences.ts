// The stored preferences: loaded once at start, changed only through the back-end, and
// followed by the document's palette and language.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Bridge } from '../../lib/bridge';
import { detectInitialLang } from '../../lib/i18n';
import type { Preferences } from '../../lib/wire';
import { initialPreferences, preferenceFields } from '../../lib/normalize';
import type { PageApi } from '../../lib/page';
import { NO_STARTUP_ANSWERS, type StartupAnswers } from '../../lib/startup';

export interface PreferencesState {
  prefs: Preferences;
  /** True once the start-up load has answered, whether it succeeded or not. */
  loaded: boolean;
  /** The record as last stored, already before the next render shows it. */
  current(): Preferences;
  setPreference: PageApi['setPreference'];
}

/** `languageTag` picks the texts shown until the stored language is known. */
export function usePreferences(
  bridge: Bridge,
  flashError: (error: unknown) => void,
  languageTag?: string,
  startup: StartupAnswers = NO_STARTUP_ANSWERS,
): PreferencesState {
  const [seed] = useState(() => startup.take('get_preferences'));
  const [prefs, setPrefs] = useState<Preferences>(() => ({
    ...initialPreferences(detectInitialLang(languageTag)),
    ...(seed !== undefined ? preferenceFields(seed) : {}),
  }));
  const [loaded, setLoaded] = useState(seed !== undefined);
  // Changes made one after the other build on each other even before a render.
  const prefsRef = useRef(prefs);

  const adopt = useCallback((answer: unknown) => {
    const merged = { ...prefsRef.current, ...preferenceFields(answer) };
    prefsRef.current = merged;
    setPrefs(merged);
  }, []);

  useEffect(() => {
    if (seed !== undefined) return undefined;
    let alive = true;
    bridge
      .invoke('get_preferences')
      .then(
        (p) => {
          if (alive) adopt(p);
        },
        () => undefined,
      )
      .finally(() => {
        if (alive) setLoaded(true);
      });
    return () => {
      alive = false;
    };
  }, [bridge, adopt, seed]);

  // Changes go one at a time, each built on the record the previous one stored: two sent
  // together would each carry the other's old value, and the later answer would undo the
  // earlier change.
  const queue = useRef<Promise<void>>(Promise.resolve());

  // The whole record is sent; what the back-end stored is what the page shows.
  const setPreference = useCallback<PageApi['setPreference']>(
    (key, value) => {
      const send = async () => {
        const next: Preferences = { ...prefsRef.current, [key]: value };
        try {
          adopt(await bridge.invoke('update_preferences', { preferences: next }));
        } catch (e) {
          flashError(e);
        }
      };
      const done = queue.current.then(send);
      queue.current = done;
      return done;
    },
    [bridge, flashError, adopt],
  );

  const current = useCallback(() => prefsRef.current, []);

  useEffect(() => {
    document.documentElement.dataset.theme = prefs.theme;
  }, [prefs.theme]);
  useEffect(() => {
    document.documentElement.lang = prefs.language;
  }, [prefs.language]);

  return { prefs, loaded, current, setPreference };
}
