// The page's only way to the back-end: the named commands, the shell's own
// operations (updater, process, window, clipboard) and the five events.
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
} from './model';

type NoArgs = Record<never, never>;

interface Command<A, R> {
  args: A;
  result: R;
}

export interface Commands {
  get_shell_state: Command<NoArgs, ShellState>;
  list_supported_apps: Command<NoArgs, AppDescriptor[]>;
  list_installed_apps: Command<NoArgs, InstalledApp[]>;
  list_profiles: Command<NoArgs, Profile[]>;
  locate_app: Command<{ kind: string }, InstalledApp | null>;
  install_cli: Command<{ kind: string }, string>;
  create_profile: Command<{ args: CreateProfileArgs }, Profile>;
  cancel_import: Command<NoArgs, null>;
  rename_profile: Command<{ id: string; name: string }, Profile>;
  update_profile_color: Command<{ id: string; color: string }, Profile>;
  delete_profile: Command<{ id: string; wipeData: boolean }, null>;
  reorder_profiles: Command<{ kind: string; orderedIds: string[] }, null>;
  generate_wrapper: Command<{ id: string }, string>;
  regenerate_all_wrappers: Command<{ kind: string | null }, RegenerateResult>;
  get_preferences: Command<NoArgs, Preferences>;
  update_preferences: Command<{ preferences: Preferences }, Preferences>;
  launch_official: Command<{ kind: string }, InstalledApp>;
  launch_profile: Command<{ id: string }, LaunchResult>;
  restart_profile: Command<{ id: string }, LaunchResult>;
  stop_profile: Command<{ id: string }, number>;
  list_running_instances: Command<NoArgs, RunningInstance[]>;
  reset_profile_login: Command<{ id: string }, LoginResetResult>;
  purge_profile_cache: Command<{ id: string }, PurgeResult>;
  purge_all_caches: Command<NoArgs, BatchPurgeResult>;
  profile_data_size: Command<{ id: string }, DataSize>;
  reveal_path: Command<{ path: string }, null>;
  open_external: Command<{ url: string }, null>;
  list_history: Command<NoArgs, HistoryEntry[]>;
  clear_history: Command<NoArgs, null>;
  app_metadata: Command<NoArgs, AppMetadata>;
  diagnostics: Command<NoArgs, DiagnosticsReport>;
  list_profile_commands: Command<NoArgs, ProfileCommands>;
  list_login_backups: Command<{ id: string }, LoginBackup[]>;
  restore_login_backup: Command<{ id: string; backupPath: string }, LoginRestoreResult>;
  delete_login_backup: Command<{ id: string; backupPath: string }, BackupDeleted>;
  login_backups_size: Command<NoArgs, BackupsTotal>;
  global_shortcuts_status: Command<NoArgs, GlobalShortcutsStatus>;
  set_shared_setup: Command<{ id: string; enabled: boolean }, Profile>;
  shared_setup_status: Command<{ id: string }, SharedItemStatus[]>;
  /** The backup path the profile's own copy was moved to. */
  use_shared_item: Command<{ id: string; item: string }, string>;
  folder_bindings: Command<{ id: string }, BoundFolder[]>;
  bind_folder: Command<{ id: string; folder: string }, BoundFolder[]>;
  unbind_folder: Command<{ id: string; folder: string }, BoundFolder[]>;
}

export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = Commands[C]['args'];
export type ResultOf<C extends CommandName> = Commands[C]['result'];

export const COMMAND_NAMES: readonly CommandName[] = [
  'get_shell_state', 'list_supported_apps', 'list_installed_apps', 'list_profiles', 'locate_app',
  'install_cli', 'create_profile', 'cancel_import', 'rename_profile', 'update_profile_color', 'delete_profile',
  'reorder_profiles', 'generate_wrapper', 'regenerate_all_wrappers', 'get_preferences',
  'update_preferences', 'launch_official', 'launch_profile', 'restart_profile', 'stop_profile',
  'list_running_instances', 'reset_profile_login', 'purge_profile_cache', 'purge_all_caches',
  'profile_data_size', 'reveal_path', 'open_external', 'list_history', 'clear_history',
  'app_metadata', 'diagnostics', 'list_profile_commands',
  'list_login_backups', 'restore_login_backup', 'delete_login_backup', 'login_backups_size',
  'global_shortcuts_status', 'set_shared_setup', 'shared_setup_status', 'use_shared_item',
  'folder_bindings', 'bind_folder', 'unbind_folder',
];

/** Operations the shell handles itself, outside the commands. */
export interface ShellOperations {
  'plugin:updater|check': Command<NoArgs, UpdateInfo | null>;
  'plugin:updater|download_and_install': Command<NoArgs, null>;
  'plugin:process|restart': Command<NoArgs, null>;
  'plugin:process|exit': Command<{ code: number }, null>;
  'plugin:window|show': Command<NoArgs, null>;
  'plugin:clipboard|write_text': Command<{ text: string }, null>;
  /** The shell's folder chooser; null when the user cancels. */
  'plugin:dialog|choose_folder': Command<{ title: string }, string | null>;
}

export type ShellOperationName = keyof ShellOperations;

export interface Events {
  'tray-action': TrayAction;
  'global-shortcut': string;
  'profile-import-busy': boolean;
  /** Bytes of the official app's data copied so far, against the total measured first. */
  'profile-import-progress': ImportProgress;
  'cache-purged': number;
}

export type EventName = keyof Events;

type ArgsParam<A> = keyof A extends never ? [args?: A] : [args: A];

export interface Bridge {
  invoke<C extends CommandName>(cmd: C, ...args: ArgsParam<ArgsOf<C>>): Promise<ResultOf<C>>;
  shell<O extends ShellOperationName>(
    op: O,
    ...args: ArgsParam<ShellOperations[O]['args']>
  ): Promise<ShellOperations[O]['result']>;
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
  const call = async (cmd: string, args: object | undefined): Promise<unknown> =>
    unwrapEnvelope(cmd, await transport(cmd, args ?? {}));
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
