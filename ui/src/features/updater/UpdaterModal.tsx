import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { DownloadIcon } from '../../components/ui/icons';
import type { UpdateInfo } from '../../lib/wire';
import { useT } from '../../lib/page';

interface UpdaterModalProps {
  update: UpdateInfo;
  downloading: boolean;
  onDownload: () => void;
  onDismiss: () => void;
}

export function UpdaterModal({ update, downloading, onDownload, onDismiss }: UpdaterModalProps) {
  const T = useT();
  const title = `${T('updateAvailable')} · v${update.version}`;
  const body = typeof update.body === 'string' ? update.body : '';
  // Nothing to download here: the package manager (or, on Windows, the installer run as an
  // administrator) updates an installation the program cannot write to.
  const managed = update.viaPackageManager === true;
  return (
    <ModalScrim label={title} onClose={onDismiss} locked={downloading}>
      <DialogHeader title={title} closeLabel={T('later')} onClose={onDismiss} closeDisabled={downloading} />
      <div className="dialog-body">
        {body ? (
          <pre className="release-notes" aria-label="release notes" dir="auto">
            {body}
          </pre>
        ) : null}
        {managed ? <p className="hint">{T('updateViaPackageManager')}</p> : null}
      </div>
      <DialogFooter>
        <GhostButton disabled={downloading} onClick={onDismiss}>
          {T('later')}
        </GhostButton>
        {managed ? null : (
          <PrimaryButton icon={<DownloadIcon size={14} />} busy={downloading} disabled={downloading} onClick={onDownload}>
            {downloading ? T('updateChecking') : T('updateDownload')}
          </PrimaryButton>
        )}
      </DialogFooter>
    </ModalScrim>
  );
}
