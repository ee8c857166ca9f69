import { useState } from 'react';
import { GhostButton, PrimaryButton } from '../../components/ui/Button';
import { DialogFooter, ModalScrim } from '../../components/ui/ModalScrim';
import type { TKey } from '../../lib/i18n';
import { useT } from '../../lib/page';

const STEPS: readonly { title: TKey; body: TKey }[] = [
  { title: 'tour.step1Title', body: 'tour.step1Body' },
  { title: 'tour.step2Title', body: 'tour.step2Body' },
  { title: 'tour.step3Title', body: 'tour.step3Body' },
];

/** Skip, Get started, Escape and the backdrop all complete the tour. */
export function OnboardingTour({ onComplete }: { onComplete: () => void }) {
  const T = useT();
  const [step, setStep] = useState(0);
  const current = STEPS[step] ?? STEPS[0]!;
  const last = step === STEPS.length - 1;
  return (
    <ModalScrim label={T('tour.title')} onClose={onComplete} size="tour">
      <div className="dialog-header">
        <h2 className="dialog-title">{T('tour.title')}</h2>
        <GhostButton small onClick={onComplete}>
          {T('tour.skip')}
        </GhostButton>
      </div>
      <div className="dialog-body tour-body">
        <div className="tour-dots" aria-hidden="true">
          {STEPS.map((_, i) => (
            <span key={i} className={`tour-dot${i === step ? ' tour-dot-on' : ''}`} />
          ))}
        </div>
        <h3 className="tour-step-title">{T(current.title)}</h3>
        <p className="tour-step-body">{T(current.body)}</p>
      </div>
      <DialogFooter>
        {step > 0 ? <GhostButton onClick={() => setStep(step - 1)}>{T('back')}</GhostButton> : null}
        {/* The focus starts on Next, so that a first Enter walks the tour instead of ending it. */}
        <PrimaryButton autoFocus onClick={() => (last ? onComplete() : setStep(step + 1))}>
          {last ? T('tour.done') : T('tour.next')}
        </PrimaryButton>
      </DialogFooter>
    </ModalScrim>
  );
}
