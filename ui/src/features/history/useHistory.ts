// The history list of the open dialog: loaded when it opens, reloaded and cleared on demand.
import { useEffect, useRef, useState } from 'react';
import type { HistoryEntry } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

export function useHistory() {
  const page = usePage();
  const T = useT();
  /** Null until the first answer. */
  const [entries, setEntries] = useState<HistoryEntry[] | null>(null);
  // Answers that arrive after the dialog closed are dropped.
  const alive = useRef(true);

  const load = async () => {
    try {
      const list = await page.bridge.invoke('list_history');
      if (alive.current) setEntries(Array.isArray(list) ? list : []);
    } catch (e) {
      page.flashError(e);
    }
  };

  useEffect(() => {
    alive.current = true;
    void load();
    return () => {
      alive.current = false;
    };
    // Loaded once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const clear = async () => {
    try {
      await page.bridge.invoke('clear_history');
      if (alive.current) setEntries([]);
      page.flashInfo(T('done'));
    } catch (e) {
      page.flashError(e);
    }
  };

  return { entries, load, clear };
}
