import { useEffect, useRef, useState } from 'react';
import { GhostButton, PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { RefreshIcon } from '../../components/ui/icons';
import { t } from '../../lib/i18n';
import { shown, type HistoryEntry } from '../../lib/model';
import { usePage, useLang, useT } from '../../lib/page';
import { formatTime, historyLabelKey } from './formatTime';

export function HistoryModal({ onClose }: { onClose: () => void }) {
  const page = usePage();
  const T = useT();
  const lang = useLang();
  const [entries, setEntries] = useState<HistoryEntry[] | null>(null);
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

  let body;
  if (entries === null) body = <p className="muted">…</p>;
  else if (entries.length === 0) body = <p className="hint">{T('historyEmpty')}</p>;
  else
    body = (
      <ol className="history-list">
        {entries.filter((e) => e && typeof e === 'object').map((e, i) => (
          <li key={i} className={`history-item${e.kind === 'error' ? ' history-error' : e.kind === 'deleted' ? ' history-deleted' : ''}`}>
            <span className="history-time">{formatTime(e.at)}</span>
            <span className="history-chip">{t(historyLabelKey(String(e.kind)), lang)}</span>
            {shown(e.profileName) ? (
              <span className="history-name" dir="auto">
                {shown(e.profileName)}
              </span>
            ) : null}
            <span className="history-message" dir="auto">
              {shown(e.message)}
            </span>
          </li>
        ))}
      </ol>
    );

  return (
    <ModalScrim label={T('historyTitle')} onClose={onClose} size="wide">
      <DialogHeader
        title={T('historyTitle')}
        closeLabel={T('cancel')}
        onClose={onClose}
        extra={
          <SmallIconButton label={T('refresh')} onClick={() => void load()}>
            <RefreshIcon />
          </SmallIconButton>
        }
      />
      <div className="dialog-body">{body}</div>
      <DialogFooter>
        {entries && entries.length > 0 ? <GhostButton onClick={() => void clear()}>{T('historyClear')}</GhostButton> : null}
        <PrimaryButton onClick={onClose}>{T('done')}</PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
