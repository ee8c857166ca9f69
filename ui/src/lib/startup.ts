// What the page needs before it can draw anything, asked for all at once as the script
// starts: the first render then shows the list, instead of an empty page followed by a
// chain of requests from the views' effects.
import type { Bridge, ResultOf } from './bridge';

export const STARTUP_COMMANDS = ['get_shell_state', 'get_preferences', 'list_profiles', 'list_installed_apps'] as const;
export type StartupCommand = (typeof STARTUP_COMMANDS)[number];

/** How long the first render waits for the answers; a slower one is asked for again later. */
export const STARTUP_WAIT_MS = 400;

export interface StartupAnswers {
  /** The answer when it succeeded in time, once: a second take (a remount) gets undefined. */
  take<C extends StartupCommand>(cmd: C): ResultOf<C> | undefined;
}

export const NO_STARTUP_ANSWERS: StartupAnswers = { take: () => undefined };

/**
 * Sends the start-up requests together and resolves once all have answered, or after
 * `waitMs`. Failures are left out: the view that needed the answer asks again itself and
 * reports the error as it always does.
 */
export function loadStartupAnswers(bridge: Bridge, waitMs = STARTUP_WAIT_MS): Promise<StartupAnswers> {
  const answers = new Map<StartupCommand, unknown>();
  let open = true;
  const requests = STARTUP_COMMANDS.map((cmd) =>
    bridge.invoke(cmd).then(
      (value) => {
        if (open) answers.set(cmd, value);
      },
      () => undefined,
    ),
  );
  return new Promise((resolve) => {
    const finish = () => {
      if (!open) return;
      open = false;
      clearTimeout(timer);
      resolve({
        take(cmd) {
          const value = answers.get(cmd);
          answers.delete(cmd);
          return value as never;
        },
      });
    };
    const timer = setTimeout(finish, waitMs);
    void Promise.all(requests).then(finish);
  });
}
