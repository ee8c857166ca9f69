import { PrimaryButton } from '../../components/ui/Button';
import { PlusIcon } from '../../components/ui/icons';
import { useT } from '../../lib/page';

export function EmptyState({ displayName, onCreate }: { displayName: string; onCreate: () => void }) {
  const T = useT();
  return (
    <div className="row empty-row">
      {/* Nothing to drag here: the grip column stays empty. */}
      <div className="row-grip" />
      <span className="avatar avatar-muted" aria-hidden="true">
        <PlusIcon size={18} />
      </span>
      <div className="row-main row-main-static">
        <span className="row-title">
          <span className="row-name">
            {T('noProfiles')}
            <span className="row-kind">
              {' · '}
              <bdi>{displayName}</bdi>
            </span>
          </span>
        </span>
        <span className="row-sub">{T('noProfilesDetail')}</span>
      </div>
      <div className="row-status" />
      <div className="row-actions row-actions-visible">
        <PrimaryButton icon={<PlusIcon size={14} />} onClick={onCreate}>
          {T('noProfilesCTA')}
        </PrimaryButton>
      </div>
    </div>
  );
}
