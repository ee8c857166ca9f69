import { useState, type FormEvent } from 'react';
import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { DialogFooter, DialogHeader, ModalScrim } from '../../components/ui/ModalScrim';
import { SwatchRow } from '../../components/ui/SwatchRow';
import type { ProfileColor } from '../../lib/model';
import { usePage, useT } from '../../lib/page';

interface CreateProfileModalProps {
  kind: string;
  displayName: string;
  onClose: () => void;
}

export function CreateProfileModal({ kind, displayName, onClose }: CreateProfileModalProps) {
  const page = usePage();
  const T = useT();
  const [name, setName] = useState('');
  const [color, setColor] = useState<ProfileColor>('orange');
  const [importData, setImportData] = useState(false);
  const trimmed = name.trim();

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!trimmed) return;
    try {
      const created = await page.bridge.invoke('create_profile', {
        args: { appKind: kind, name: trimmed, color, importDefaultData: importData },
      });
      page.flashSuccess(`${T('toast.created')} · ${created?.name ?? trimmed}`);
      onClose();
      await page.refreshProfiles();
    } catch (err) {
      page.flashError(err);
    }
  };

  const title = `${T('newProfileTitle')} · ${displayName}`;
  return (
    <ModalScrim label={title} onClose={onClose}>
      <form onSubmit={(e) => void submit(e)}>
        <DialogHeader title={title} closeLabel={T('cancel')} onClose={onClose} />
        <div className="dialog-body">
          <label className="field">
            <span className="field-caption">{T('newProfileSubtitle')}</span>
            <input
              className="text-input"
              value={name}
              placeholder={T('profileNamePlaceholder')}
              autoFocus
              dir="auto"
              onChange={(e) => setName(e.target.value)}
            />
          </label>
          <div className="field">
            <span className="field-caption">{T('color')}</span>
            <SwatchRow value={color} onChange={setColor} />
          </div>
          <label className="import-row">
            <input type="checkbox" checked={importData} onChange={(e) => setImportData(e.target.checked)} />
            <span className="check-row-text">
              <span className="check-row-title">{T('importDefaultData')}</span>
              <span className="check-row-detail">{T('importDefaultHelp')}</span>
            </span>
          </label>
          <p className="hint hint-code">
            <code>Profiles/{kind}/&lt;id&gt;</code>
            {' · '}
            <code>--user-data-dir</code>
          </p>
        </div>
        <DialogFooter>
          <GhostButton onClick={onClose}>{T('cancel')}</GhostButton>
          <PrimaryButton type="submit" disabled={!trimmed}>
            {T('create')}
          </PrimaryButton>
        </DialogFooter>
      </form>
    </ModalScrim>
  );
}
