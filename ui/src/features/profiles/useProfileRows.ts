// The rows of the main list: the selected kind's profiles in their shown order, the
// actions behind their buttons and drag-and-drop reordering.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { TKey } from '../../lib/i18n';
import type { Profile } from '../../lib/wire';
import type { PageApi } from '../../lib/page';
import { shownProfiles } from '../../lib/profiles';
import { createProfileActions, type ProfileActions } from './profileActions';

interface ProfileRowsOptions {
  page: PageApi;
  profiles: Profile[];
  findProfile: (id: string) => Profile | undefined;
  selectedKind: string;
  /** The page's text lookup (language and platform) at the time of the render. */
  text: (key: TKey) => string;
  /** The page's language, for the dates the actions' toasts show. */
  lang: string;
}

export interface ProfileRows {
  shown: Profile[];
  actions: ProfileActions;
  /** Saves a dropped order; the rows follow it at once. */
  reorder(orderedIds: string[]): Promise<void>;
  /** Forgets a dropped order the back-end did not store. */
  resetOrder(): void;
}

export function useProfileRows({ page, profiles, findProfile, selectedKind, text, lang }: ProfileRowsOptions): ProfileRows {
  const [orderOverride, setOrderOverride] = useState<string[] | null>(null);
  // Actions run later than the render that made them; they read the current values here.
  const latest = useRef({ text, lang, selectedKind });
  latest.current = { text, lang, selectedKind };

  const actions = useMemo(
    () =>
      createProfileActions(
        page,
        (key) => latest.current.text(key),
        findProfile,
        () => latest.current.lang,
      ),
    [page, findProfile],
  );

  const shown = useMemo(() => shownProfiles(profiles, selectedKind, orderOverride), [profiles, selectedKind, orderOverride]);

  const reorder = useCallback(
    async (orderedIds: string[]) => {
      const kind = latest.current.selectedKind;
      setOrderOverride(orderedIds);
      try {
        await page.bridge.invoke('reorder_profiles', { kind, orderedIds });
      } catch (e) {
        // The dropped order stays on screen until the kind is switched.
        page.flashError(e);
        return;
      }
      await page.refreshProfiles();
      setOrderOverride(null);
    },
    [page],
  );

  const resetOrder = useCallback(() => setOrderOverride(null), []);

  return { shown, actions, reorder, resetOrder };
}
