import { PrimaryButton } from '../../components/ui/Button';
import { GripIcon, PlusIcon } from '../../components/ui/icons';
import { t } from '../../lib/i18n';

export function EmptyState({ displayName, lang, onCreate }: { displayName: string; lang: string; onCreate: () => void }) {
  return (
    <div className="row empty-row">
      <div className="row-grip">
        <GripIcon />
      </div>
      <span className="avatar avatar-muted" aria-hidden="true">
        <PlusIcon size={18} />
      </span>
      <div className="row-main row-main-static">
        <span className="row-title">
          <span className="row-name">
            {t('noProfiles', lang)}
            <span className="row-kind">
              {' · '}
              <bdi>{displayName}</bdi>
            </span>
          </span>
        </span>
        <span className="row-sub">{t('noProfilesDetail', lang)}</span>
      </div>
      <div className="row-status" />
      <div className="row-actions row-actions-visible">
        <PrimaryButton icon={<PlusIcon size={14} />} onClick={onCreate}>
          {t('noProfilesCTA', lang)}
        </PrimaryButton>
      </div>
    </div>
  );
}
