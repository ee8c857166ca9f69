import { useEffect, useRef, useState, type FormEvent } from 'react';
import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { SwatchRow } from '../../components/ui/SwatchRow';
import { formatBytes } from '../../lib/format';
import { isolationVariable } from '../../lib/kinds';
import type { ImportProgress, ProfileColor } from '../../lib/wire';
import { usePage, useT } from '../../lib/page';

interface CreateProfileModalProps {
  kind: string;
  displayName: string;
  onClose: () => void;
}

function isProgress(p: unknown): p is ImportProgress {
  if (!p || typeof p !== 'object') return false;
  const { copied, total } = p as Record<string, unknown>;
  return typeof copied === 'number' && typeof total === 'number' && copied >= 0 && total >= 0;
}

export function CreateProfileModal({ kind, displayName, onClose }: CreateProfileModalProps) {
  const page = usePage();
  const T = useT();
  const [name, setName] = useState('');
  const [color, setColor] = useState<ProfileColor>('orange');
  const [importData, setImportData] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  // The guard itself: a second Enter can arrive before the disabled button is drawn.
  const inFlight = useRef(false);
  const cancelled = useRef(false);
  const trimmed = name.trim();
  const importing = submitting && importData;

  // Only one import runs at a time, so the events while this dialog imports are its own.
  useEffect(() => {
    if (!importing) return undefined;
    return page.bridge.listen('profile-import-progress', (p) => {
      if (isProgress(p)) setProgress({ copied: Math.min(p.copied, p.total), total: p.total });
    });
  }, [page, importing]);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed || inFlight.current) return;
    inFlight.current = true;
    setSubmitting(true);
    setProgress(null);
    cancelled.current = false;
    try {
      const created = await page.bridge.invoke('create_profile', {
        args: { appKind: kind, name: trimmed, color, importDefaultData: importData },
      });
      page.flashSuccess(`${T('toast.created')} · ${created?.name ?? trimmed}`);
      onClose();
      await page.refreshProfiles();
    } catch (err) {
      // The back-end removed what it had copied; nothing was created.
      if (cancelled.current) page.flashSuccess(T('toast.importCancelled'));
      else page.flashError(err);
    } finally {
      inFlight.current = false;
      setSubmitting(false);
      setProgress(null);
    }
  };

  // Closing while the import copies cancels it: the copy stops, and no profile appears later.
  const close = () => {
    if (importing) {
      cancelled.current = true;
      void page.bridge.invoke('cancel_import', {}).catch(() => undefined);
    }
    onClose();
  };

  const title = `${T('newProfileTitle')} · ${displayName}`;
  return (
    <ModalScrim label={title} onClose={close}>
      <form onSubmit={(e) => void submit(e)} aria-busy={submitting}>
        <DialogHeader title={title} closeLabel={T('cancel')} onClose={close} />
        <div className="dialog-body">
          <label className="field">
            <span className="field-caption">{T('newProfileSubtitle')}</span>
            <input
              className="text-input"
              value={name}
              placeholder={T('profileNamePlaceholder')}
              autoFocus
              dir="auto"
              readOnly={submitting}
              onChange={(e) => setName(e.target.value)}
            />
          </label>
          <div className="field">
            <span className="field-caption">{T('color')}</span>
            <SwatchRow value={color} onChange={setColor} />
          </div>
          <label className="import-row">
            <input type="checkbox" checked={importData} disabled={submitting} onChange={(e) => setImportData(e.target.checked)} />
            <span className="check-row-text">
              <span className="check-row-title">{T('importDefaultData')}</span>
              <span className="check-row-detail">{T('importDefaultHelp')}</span>
            </span>
          </label>
          {importing ? (
            <div className="import-progress">
              <progress
                aria-label={T('importBusy')}
                max={progress && progress.total > 0 ? progress.total : undefined}
                value={progress && progress.total > 0 ? progress.copied : undefined}
              />
              <span className="hint" data-testid="import-progress-text">
                {progress ? `${formatBytes(progress.copied)} / ${formatBytes(progress.total)}` : T('importBusy')}
              </span>
            </div>
          ) : null}
          {/* A console tool finds its profile through its variable, a desktop app through the switch. */}
          <p className="hint hint-code" data-testid="isolation-hint">
            <code>Profiles/{kind}/&lt;id&gt;</code>
            {' · '}
            <code>{isolationVariable(kind) ?? '--user-data-dir'}</code>
          </p>
        </div>
        <DialogFooter>
          <GhostButton onClick={close}>{T('cancel')}</GhostButton>
          <PrimaryButton type="submit" busy={submitting} disabled={!trimmed || submitting}>
            {submitting ? T('creating') : T('create')}
          </PrimaryButton>
        </DialogFooter>
      </form>
    </ModalScrim>
  );
}
