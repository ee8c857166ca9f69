// The first-run tour opens once the preferences are known, the tour was never completed
// and there is no profile; only its own completion closes it.
import { useCallback, useEffect, useState } from 'react';
import type { PageApi } from '../../lib/page';

interface FirstRunTourOptions {
  preferencesLoaded: boolean;
  completed: boolean;
  noProfiles: boolean;
  setPreference: PageApi['setPreference'];
}

export function useFirstRunTour({ preferencesLoaded, completed, noProfiles, setPreference }: FirstRunTourOptions) {
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (preferencesLoaded && !completed && noProfiles) setOpen(true);
  }, [preferencesLoaded, completed, noProfiles]);

  const complete = useCallback(() => {
    setOpen(false);
    void setPreference('firstRunCompleted', true);
  }, [setPreference]);

  return { open, complete };
}
