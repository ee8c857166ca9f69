// The report of the open diagnostics dialog: loaded when it opens and on demand.
import { useEffect, useRef, useState } from 'react';
import type { DiagnosticsReport } from '../../lib/wire';
import { usePage } from '../../lib/page';

export function useDiagnostics() {
  const page = usePage();
  /** Null until the first usable answer; a failed reload keeps the last one. */
  const [report, setReport] = useState<DiagnosticsReport | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  // Answers that arrive after the dialog closed are dropped.
  const alive = useRef(true);

  const load = async () => {
    setRefreshing(true);
    try {
      const r = await page.bridge.invoke('diagnostics');
      if (alive.current && r && typeof r === 'object') setReport(r);
    } catch (e) {
      page.flashError(e);
    } finally {
      if (alive.current) setRefreshing(false);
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

  return { report, refreshing, load };
}
