// A list that a dialog section asks for when it opens and again after each change: null
// while the first answer is awaited, empty (with an error toast) when the asking fails.
import { useCallback, useEffect, useRef, useState } from 'react';

export function useLoadedList<T>(fetch: () => Promise<unknown>, keep: (item: unknown) => item is T, onError: (e: unknown) => void) {
  const [items, setItems] = useState<T[] | null>(null);
  const alive = useRef(true);

  /** Shows a list that a command answered with (the same shape as the fetch's). */
  const adopt = useCallback(
    (list: unknown) => {
      if (alive.current) setItems(Array.isArray(list) ? list.filter(keep) : []);
    },
    [keep],
  );

  const reload = useCallback(async () => {
    try {
      adopt(await fetch());
    } catch (e) {
      adopt([]);
      onError(e);
    }
  }, [fetch, adopt, onError]);

  useEffect(() => {
    alive.current = true;
    void reload();
    return () => {
      alive.current = false;
    };
  }, [reload]);

  return { items, reload, adopt, alive };
}
