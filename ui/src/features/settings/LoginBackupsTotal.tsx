import { useEffect, useRef, useState } from 'react';
import { GhostButton } from '../../components/ui/Button';
import { KV, Section } from '../../components/ui/Controls';
import { usePage, useT } from '../../lib/page';

/** Settings' line for every login backup together: their size and the folder that holds them. */
export function LoginBackupsTotal({ backupsRoot }: { backupsRoot: string | null }) {
  const page = usePage();
  const T = useT();
  const [total, setTotal] = useState<string | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    page.bridge.invoke('login_backups_size').then(
      (r) => {
        if (alive.current) setTotal(r && typeof r.totalDisplay === 'string' ? r.totalDisplay : '—');
      },
      (e: unknown) => {
        if (alive.current) setTotal('—');
        page.flashError(e);
      },
    );
    return () => {
      alive.current = false;
    };
  }, [page]);

  const open = () => {
    if (!backupsRoot) return;
    page.bridge.invoke('reveal_path', { path: backupsRoot }).catch((e: unknown) => page.flashError(e));
  };

  return (
    <Section title={T('loginBackupsTitle')}>
      <div className="kv-list">
        <KV
          label={T('storageTotal')}
          value={total ?? '…'}
          action={
            <GhostButton small disabled={!backupsRoot} onClick={open}>
              {T('openFolder')}
            </GhostButton>
          }
        />
      </div>
    </Section>
  );
}
