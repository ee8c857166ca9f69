import { GhostButton, PrimaryButton, SmallIconButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { RefreshIcon } from '../../components/ui/icons';
import { formatTime, shown } from '../../lib/format';
import { splitPaths } from '../../lib/paths';
import { useLang, useT } from '../../lib/page';
import { historyLabelKey } from './formatTime';
import { historyText } from './historyText';
import { useHistory } from './useHistory';

export function HistoryModal({ onClose }: { onClose: () => void }) {
  const T = useT();
  const lang = useLang();
  const { entries, load, clear } = useHistory();

  let body;
  if (entries === null) body = <p className="muted">…</p>;
  else if (entries.length === 0) body = <p className="hint">{T('historyEmpty')}</p>;
  else
    body = (
      <ol className="history-list">
        {entries
          .filter((e) => e && typeof e === 'object')
          .map((e, i) => (
            <li key={i} className={`history-item${e.kind === 'error' ? ' history-error' : e.kind === 'deleted' ? ' history-deleted' : ''}`}>
              <span className="history-time">{formatTime(e.at, lang)}</span>
              <span className="history-chip">{T(historyLabelKey(String(e.kind)))}</span>
              {shown(e.profileName) ? (
                <span className="history-name" dir="auto" title={shown(e.profileName)}>
                  {shown(e.profileName)}
                </span>
              ) : null}
              {/* One line per entry: a path shows by its last part, the whole message on hover. */}
              <span className="history-message" dir="auto" title={historyText(e, T)}>
                {splitPaths(historyText(e, T)).map((part, j) => (part.path ? <bdi key={j}>{part.text}</bdi> : part.text))}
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
      {/* A long history scrolls in the body, which the keyboard can reach. */}
      <div className="dialog-body" tabIndex={0}>
        {body}
      </div>
      <DialogFooter>
        {entries && entries.length > 0 ? <GhostButton onClick={() => void clear()}>{T('historyClear')}</GhostButton> : null}
        <PrimaryButton onClick={onClose}>{T('done')}</PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
