// The update flow's page state: phase, status line, the known update and its dialog, and
// the silent check shortly after start.
import { useCallback, useEffect, useRef, useState } from 'react';
import { BridgeError } from '../../lib/bridge';
import type { TKey } from '../../lib/i18n';
import type { UpdateInfo } from '../../lib/wire';
import type { PageApi } from '../../lib/page';

export const SILENT_UPDATE_CHECK_MS = 3000;
/** A check that has not answered by then has failed: the button waits no longer. */
export const UPDATE_CHECK_TIMEOUT_MS = 10000;

export type UpdatePhase = 'idle' | 'checking' | 'up-to-date' | 'available' | 'downloading' | 'ready' | 'error';

/** Kept as a key (plus version) so the line follows a change of language. */
export interface UpdateStatus {
  key: TKey;
  version?: string;
  /** Why a check failed, worded when the line is drawn. */
  error?: unknown;
}

export type CheckOutcome = 'none' | 'found' | 'failed' | 'skipped';

export interface Updater {
  phase: UpdatePhase;
  status: UpdateStatus | null;
  update: UpdateInfo | null;
  dialogOpen: boolean;
  check(interactive: boolean): Promise<CheckOutcome>;
  checkFromSettings(): Promise<void>;
  checkFromTray(): Promise<void>;
  download(): Promise<void>;
  dismiss(): void;
}

/** The check, given up after `UPDATE_CHECK_TIMEOUT_MS` with the back-end's own code for it. */
function checkWithTimeout(page: PageApi) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new BridgeError('the update check timed out', 'update-timeout')), UPDATE_CHECK_TIMEOUT_MS);
  });
  return Promise.race([page.bridge.shell('check_for_update'), timeout]).finally(() => clearTimeout(timer));
}

export function useUpdater(page: PageApi, text: (key: TKey) => string, describeError: (error: unknown) => string): Updater {
  const [phase, setPhaseState] = useState<UpdatePhase>('idle');
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  const [update, setUpdateState] = useState<UpdateInfo | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const phaseRef = useRef<UpdatePhase>('idle');
  const updateRef = useRef<UpdateInfo | null>(null);
  const textRef = useRef(text);
  textRef.current = text;
  const describeRef = useRef(describeError);
  describeRef.current = describeError;

  const setPhase = (p: UpdatePhase) => {
    phaseRef.current = p;
    setPhaseState(p);
  };
  const setUpdate = (u: UpdateInfo | null) => {
    updateRef.current = u;
    setUpdateState(u);
  };

  const check = useCallback(
    async (interactive: boolean): Promise<CheckOutcome> => {
      // A download in progress keeps its state; the check is not started.
      if (phaseRef.current === 'downloading' || phaseRef.current === 'ready') return 'skipped';
      setPhase('checking');
      if (interactive) setStatus({ key: 'updateChecking' });
      // A download started while this check was under way owns the phase, the status and
      // the known release until it ends; the check's answer then changes nothing.
      const downloadStarted = () => phaseRef.current === 'downloading' || phaseRef.current === 'ready';
      try {
        const found = await checkWithTimeout(page);
        if (downloadStarted()) return 'skipped';
        if (!found || typeof found !== 'object' || typeof found.version !== 'string') {
          setPhase('up-to-date');
          setStatus({ key: 'updateUpToDate' });
          setUpdate(null);
          // Nothing left to show: the dialog is closed, not merely hidden, so that a later
          // check that finds a release does not bring it back unasked.
          setDialogOpen(false);
          return 'none';
        }
        setUpdate(found);
        setStatus({ key: 'updateAvailable', version: found.version });
        setPhase('available');
        return 'found';
      } catch (e) {
        if (downloadStarted()) return 'skipped';
        setPhase('error');
        setStatus({ key: 'updateError', error: e });
        if (interactive) page.flashError(`${textRef.current('updateError')}${textRef.current('colon')}${describeRef.current(e)}`);
        return 'failed';
      }
    },
    [page],
  );

  // Not interactive: a failure shows only in the status line, never as a toast.
  useEffect(() => {
    const timer = setTimeout(() => void check(false), SILENT_UPDATE_CHECK_MS);
    return () => clearTimeout(timer);
  }, [check]);

  const checkFromSettings = useCallback(async () => {
    const outcome = await check(true);
    if (outcome === 'skipped') return;
    if (updateRef.current) setDialogOpen(true);
    else if (outcome === 'none') page.flashInfo(textRef.current('updateUpToDate'));
    // A failure has said why already.
  }, [check, page]);

  const checkFromTray = useCallback(async () => {
    await check(true);
  }, [check]);

  const download = useCallback(async () => {
    if (!updateRef.current || phaseRef.current === 'downloading') return;
    // The back-end refuses it too; the page does not even ask.
    if (updateRef.current.viaPackageManager === true) return;
    setPhase('downloading');
    setStatus({ key: 'updateChecking' });
    try {
      await page.bridge.shell('install_update');
      setPhase('ready');
      setStatus({ key: 'updateRestart' });
      await page.bridge.shell('restart_app');
    } catch (e) {
      setPhase('error');
      setStatus({ key: 'updateError' });
      page.flashError(e);
    }
  }, [page]);

  const dismiss = useCallback(() => {
    if (phaseRef.current === 'downloading') return;
    setDialogOpen(false);
    setPhase('idle');
    setUpdate(null);
    setStatus(null);
  }, []);

  return { phase, status, update, dialogOpen, check, checkFromSettings, checkFromTray, download, dismiss };
}
