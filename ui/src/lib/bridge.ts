// The page's only way to the back-end: the named commands, the shell's own
// operations (updater, process, window, clipboard) and the five events.
import type { ProfileUsage } from './usage';
import type {
  AppDescriptor,
  AppMetadata,
  BoundFolder,
  BackupDeleted,
  BackupsTotal,
  BatchPurgeResult,
  CreateProfileArgs,
  DataSize,
  DiagnosticsReport,
  GlobalShortcutsStatus,
  HistoryEntry,
  ImportProgress,
  InstalledApp,
  LaunchResult,
  LoginBackup,
  LoginResetResult,
  LoginRestoreResult,
  Preferences,
  Profile,
  ProfileCommands,
  PurgeResult,
  RegenerateResult,
  RunningInstance,
  SharedItemStatus,
  ShellState,
  TrayAction,
  UpdateInfo,
} from './wire';

type NoArgs = Record<never, never>;

interface Signature<A, R> {
  args: A;
  result: R;
}

/**
 * Where the back-end runs a command: on the caller's thread before it answers (`inline`),
 * on the worker pool in any order (`pool`), or one at a time in the order sent (`ordered`).
 */
export type RunsOn = 'inline' | 'pool' | 'ordered';

/** A command's lane, and its argument and result types (types only, never a value). */
interface Command<A, R> {
  readonly runsOn: RunsOn;
  readonly signature?: Signature<A, R>;
}

function command<A, R>(runsOn: RunsOn): Command<A, R> {
  return { runsOn };
}

/** Every back-end command, named once, in the back-end's table order. */
export const COMMANDS = {
  get_shell_state: command<NoArgs, ShellState>('inline'),
  list_supported_apps: command<NoArgs, AppDescriptor[]>('inline'),
  list_installed_apps: command<NoArgs, InstalledApp[]>('inline'),
  list_profiles: command<NoArgs, Profile[]>('inline'),
  locate_app: command<{ kind: string }, InstalledApp | null>('inline'),
  install_cli: command<{ kind: string }, string>('inline'),
  create_profile: command<{ args: CreateProfileArgs }, Profile>('pool'),
  cancel_import: command<NoArgs, null>('inline'),
  rename_profile: command<{ id: string; name: string }, Profile>('ordered'),
  update_profile_color: command<{ id: string; color: string }, Profile>('ordered'),
  delete_profile: command<{ id: string; wipeData: boolean }, null>('ordered'),
  reorder_profiles: command<{ kind: string; orderedIds: string[] }, null>('ordered'),
  generate_wrapper: command<{ id: string }, string>('pool'),
  regenerate_all_wrappers: command<{ kind: string | null }, RegenerateResult>('pool'),
  get_preferences: command<NoArgs, Preferences>('inline'),
  update_preferences: command<{ preferences: Preferences }, Preferences>('ordered'),
  launch_official: command<{ kind: string }, InstalledApp>('inline'),
  launch_profile: command<{ id: string }, LaunchResult>('pool'),
  restart_profile: command<{ id: string }, LaunchResult>('pool'),
  stop_profile: command<{ id: string }, number>('pool'),
  list_running_instances: command<NoArgs, RunningInstance[]>('inline'),
  reveal_path: command<{ path: string }, null>('inline'),
  open_external: command<{ url: string }, null>('inline'),
  reset_profile_login: command<{ id: string }, LoginResetResult>('pool'),
  purge_profile_cache: command<{ id: string }, PurgeResult>('pool'),
  purge_all_caches: command<NoArgs, BatchPurgeResult>('pool'),
  profile_data_size: command<{ id: string }, DataSize>('pool'),
  create_data_dir: command<{ id: string }, null>('pool'),
  list_history: command<NoArgs, HistoryEntry[]>('inline'),
  clear_history: command<NoArgs, null>('inline'),
  app_metadata: command<NoArgs, AppMetadata>('inline'),
  diagnostics: command<NoArgs, DiagnosticsReport>('inline'),
  list_profile_commands: command<NoArgs, ProfileCommands>('inline'),
  list_login_backups: command<{ id: string }, LoginBackup[]>('pool'),
  restore_login_backup: command<{ id: string; backupPath: string }, LoginRestoreResult>('pool'),
  delete_login_backup: command<{ id: string; backupPath: string }, BackupDeleted>('pool'),
  login_backups_size: command<NoArgs, BackupsTotal>('pool'),
  set_shared_setup: command<{ id: string; enabled: boolean }, Profile>('ordered'),
  shared_setup_status: command<{ id: string }, SharedItemStatus[]>('pool'),
  /** The backup path the profile's own copy was moved to. */
  use_shared_item: command<{ id: string; item: string }, string>('pool'),
  global_shortcuts_status: command<NoArgs, GlobalShortcutsStatus>('inline'),
  folder_bindings: command<{ id: string }, BoundFolder[]>('pool'),
  bind_folder: command<{ id: string; folder: string }, BoundFolder[]>('ordered'),
  unbind_folder: command<{ id: string; folder: string }, BoundFolder[]>('ordered'),
  /** A null folder clears the start folder. */
  set_start_folder: command<{ id: string; folder: string | null }, Profile>('ordered'),
  /** A null id: every profile. */
  profile_usage: command<{ id: string | null }, ProfileUsage[]>('pool'),
} as const;

export type Commands = typeof COMMANDS;
export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = NonNullable<Commands[C]['signature']>['args'];
export type ResultOf<C extends CommandName> = NonNullable<Commands[C]['signature']>['result'];

export const COMMAND_NAMES = Object.keys(COMMANDS) as readonly CommandName[];

/** Operations the shell handles itself, outside the commands. */
export interface ShellOperations {
  check_for_update: Signature<NoArgs, UpdateInfo | null>;
  install_update: Signature<NoArgs, null>;
  restart_app: Signature<NoArgs, null>;
  exit_app: Signature<{ code: number }, null>;
  show_window: Signature<NoArgs, null>;
  copy_text: Signature<{ text: string }, null>;
  /** The shell's folder chooser; null when the user cancels. */
  choose_folder: Signature<{ title: string }, string | null>;
}

export type ShellOperationName = keyof ShellOperations;

export interface Events {
  'tray-action': TrayAction;
  'global-shortcut': string;
  'profile-import-busy': boolean;
  /** Bytes of the official app's data copied so far, against the total measured first. */
  'profile-import-progress': ImportProgress;
  'cache-purged': number;
  /** The shell watches the list while the window is shown: the page's own poll can stop. */
  'profiles-watched': null;
  /** What list_profiles last answered no longer holds (a save elsewhere, an app started or ended). */
  'profiles-changed': null;
}

export type EventName = keyof Events;

type ArgsParam<A> = keyof A extends never ? [args?: A] : [args: A];

export interface Bridge {
  invoke<C extends CommandName>(cmd: C, ...args: ArgsParam<ArgsOf<C>>): Promise<ResultOf<C>>;
  shell<O extends ShellOperationName>(op: O, ...args: ArgsParam<ShellOperations[O]['args']>): Promise<ShellOperations[O]['result']>;
  listen<E extends EventName>(event: E, handler: (payload: Events[E]) => void): () => void;
}

/** Sends one request and resolves with the shell's envelope. */
export type Transport = (cmd: string, args: object) => Promise<unknown>;

interface EventMessage {
  event: string;
  payload: unknown;
}

declare global {
  interface Window {
    __velmoraEvent?: (message: EventMessage) => void;
    webkit?: { messageHandlers?: { velmora?: { postMessage(message: unknown): Promise<unknown> } } };
  }
}

/**
 * A failure the back-end answered. `message` is its text exactly as sent; `code`, when the
 * back-end gave one, names the failure stably so that the page can word it in the user's
 * language, with `params` the values the text inserts.
 */
export class BridgeError extends Error {
  readonly code: string | null;
  readonly params: readonly string[];

  constructor(text: string, code: string | null = null, params: readonly string[] = []) {
    super(text);
    this.name = 'BridgeError';
    this.code = code;
    this.params = params;
  }
}

// The shell answers {ok: VALUE} or {err: TEXT} (with, for some failures, {code, params}
// beside the text); anything else is a broken reply.
export function unwrapEnvelope(cmd: string, reply: unknown): unknown {
  if (reply && typeof reply === 'object') {
    if ('err' in reply) {
      const { err, code, params } = reply as { err: unknown; code?: unknown; params?: unknown };
      const text = typeof err === 'string' ? err : JSON.stringify(err);
      const values = Array.isArray(params) ? params.map((p) => (typeof p === 'string' ? p : String(p))) : [];
      throw new BridgeError(text, typeof code === 'string' && code !== '' ? code : null, values);
    }
    if ('ok' in reply) return (reply as { ok: unknown }).ok;
  }
  throw new Error(`invalid reply to ${cmd}`);
}

export function webkitTransport(): Transport {
  return async (cmd, args) => {
    const handler = window.webkit?.messageHandlers?.velmora;
    if (!handler) throw new Error(`Command ${cmd} not available: no Velmora shell`);
    return handler.postMessage({ cmd, args });
  };
}

/** Events kept for listeners that are not there yet, as many as the shell itself holds. */
const HELD_EVENTS = 16;

/**
 * The bridge over a transport. Events arrive through `window.__velmoraEvent`, which is
 * installed here once and fans out to every listener of the event's name. The shell sends
 * the events it held for the page as soon as the page's first request reaches it, which
 * is before the views have subscribed: those are kept until the first subscriptions have
 * been made, then delivered to them.
 */
export function createBridge(transport: Transport, target: Window = window): Bridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let held: EventMessage[] | null = [];
  const deliver = (message: EventMessage) => {
    const set = listeners.get(message.event);
    if (!set) return;
    for (const fn of [...set]) {
      try {
        fn(message.payload);
      } catch (e) {
        console.error('[velmora] event listener failed', e);
      }
    }
  };
  target.__velmoraEvent = (message: EventMessage) => {
    if (!message || typeof message !== 'object' || typeof message.event !== 'string') return;
    if (held) {
      if (held.length === HELD_EVENTS) held.shift();
      held.push(message);
      return;
    }
    deliver(message);
  };
  // The views subscribe together, in one pass: delivery waits until that pass is over.
  let releasing = false;
  const releaseHeld = () => {
    if (!held || releasing) return;
    releasing = true;
    queueMicrotask(() => {
      const pending = held ?? [];
      held = null;
      pending.forEach(deliver);
    });
  };
  const call = async (cmd: string, args: object | undefined): Promise<unknown> => unwrapEnvelope(cmd, await transport(cmd, args ?? {}));
  return {
    invoke: ((cmd: string, args?: object) => call(cmd, args)) as Bridge['invoke'],
    shell: ((op: string, args?: object) => call(op, args)) as Bridge['shell'],
    listen(event, handler) {
      releaseHeld();
      let set = listeners.get(event);
      if (!set) {
        set = new Set();
        listeners.set(event, set);
      }
      const fn = handler as (payload: unknown) => void;
      set.add(fn);
      return () => {
        listeners.get(event)?.delete(fn);
      };
    },
  };
}
