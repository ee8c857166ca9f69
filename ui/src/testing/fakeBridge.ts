// A stand-in for the shell's bridge: answers commands from handlers set by a test (or by
// the preview page), records every call and can send events.
import type { ArgsOf, Bridge, CommandName, EventName, Events, ResultOf, ShellOperationName, ShellOperations } from '../lib/bridge';
import { FALLBACK_STATE, platformSupportOf } from '../lib/platform';
import { DEFAULT_PREFERENCES, type ShellState } from '../lib/wire';

type AnyName = CommandName | ShellOperationName;
type ArgsFor<N extends AnyName> = N extends CommandName ? ArgsOf<N> : N extends ShellOperationName ? ShellOperations[N]['args'] : never;
type ResultFor<N extends AnyName> = N extends CommandName
  ? ResultOf<N>
  : N extends ShellOperationName
    ? ShellOperations[N]['result']
    : never;
export type FakeHandler<N extends AnyName> = ResultFor<N> | ((args: ArgsFor<N>) => ResultFor<N> | Promise<ResultFor<N>>);

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export function linuxShellState(supportsWrappers = true): ShellState {
  return {
    platform: 'linux',
    appSupportRoot: '/home/ada/.config/Velmora',
    configPath: '/home/ada/.config/Velmora/profiles.json',
    apps: FALLBACK_STATE.apps.map((a) => ({
      ...a,
      defaultDataDir: a.flavor === 'cli' ? a.defaultDataDir : `/home/ada/.config/${a.kind === 'claude' ? 'Claude' : 'Codex'}`,
      profileRoot: `/home/ada/.config/Velmora/Profiles/${a.kind}`,
      wrapperRoot: '/home/ada/.local/share/applications/velmora',
      platformSupport: { ...platformSupportOf('linux'), supportsWrappers },
    })),
  };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export class FakeBridge implements Bridge {
  readonly calls: FakeCall[] = [];
  private readonly handlers = new Map<string, unknown>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  constructor() {
    this.on('get_shell_state', linuxShellState());
    this.on('get_preferences', { ...DEFAULT_PREFERENCES, language: 'en', firstRunCompleted: true });
    this.on('list_profiles', []);
    // The default kind's application is there, so its profiles can be launched.
    this.on('list_installed_apps', [{ kind: 'claude', appPath: '/opt/Claude/claude', version: null }]);
    this.on('update_preferences', (args) => args.preferences);
    this.on('check_for_update', null);
    this.on('show_window', null);
  }

  /** Sets the answer of a command: a value, or a function of its arguments (may throw). */
  on<N extends AnyName>(cmd: N, handler: FakeHandler<N>): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** Makes a command fail with the given text. */
  fail(cmd: AnyName, text: string): this {
    this.handlers.set(cmd, () => {
      throw new Error(text);
    });
    return this;
  }

  callsOf(cmd: AnyName): FakeCall[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  reset(): void {
    this.calls.length = 0;
  }

  private async answer(cmd: string, args: object | undefined): Promise<unknown> {
    const a = { ...(args ?? {}) } as Record<string, unknown>;
    this.calls.push({ cmd, args: a });
    if (!this.handlers.has(cmd)) return null;
    const h = this.handlers.get(cmd);
    const value = typeof h === 'function' ? await (h as (x: unknown) => unknown)(a) : h;
    // A copy, as a real reply would be: the page never shares objects with the back-end.
    return value === undefined ? null : structuredClone(value);
  }

  invoke = ((cmd: string, args?: object) => this.answer(cmd, args)) as Bridge['invoke'];
  shell = ((op: string, args?: object) => this.answer(op, args)) as Bridge['shell'];

  listen<E extends EventName>(event: E, handler: (payload: Events[E]) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    const fn = handler as (payload: unknown) => void;
    set.add(fn);
    return () => {
      this.listeners.get(event)?.delete(fn);
    };
  }

  emit<E extends EventName>(event: E, payload: Events[E]): void {
    for (const fn of [...(this.listeners.get(event) ?? [])]) fn(payload);
  }
}
