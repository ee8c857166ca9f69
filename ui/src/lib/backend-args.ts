// Generated from the back-end's command table by its PageFacts test (tests/app/table_copies_test.cpp);
// do not edit. backendArgs.check.ts holds the page's COMMANDS to these types.
import type { CreateProfileArgs, Preferences } from './model';

export interface BackendArgs {
  get_shell_state: Record<never, never>;
  list_supported_apps: Record<never, never>;
  list_installed_apps: Record<never, never>;
  list_profiles: Record<never, never>;
  locate_app: { kind: string };
  install_cli: { kind: string };
  create_profile: { args: CreateProfileArgs };
  cancel_import: Record<never, never>;
  rename_profile: { id: string; name: string };
  update_profile_color: { id: string; color: string };
  delete_profile: { id: string; wipeData: boolean };
  reorder_profiles: { kind: string; orderedIds: string[] };
  generate_wrapper: { id: string };
  regenerate_all_wrappers: { kind: string | null };
  get_preferences: Record<never, never>;
  update_preferences: { preferences: Preferences };
  launch_official: { kind: string };
  launch_profile: { id: string };
  restart_profile: { id: string };
  stop_profile: { id: string };
  list_running_instances: Record<never, never>;
  reveal_path: { path: string };
  open_external: { url: string };
  reset_profile_login: { id: string };
  purge_profile_cache: { id: string };
  purge_all_caches: Record<never, never>;
  profile_data_size: { id: string };
  list_history: Record<never, never>;
  clear_history: Record<never, never>;
  app_metadata: Record<never, never>;
  diagnostics: Record<never, never>;
  list_profile_commands: Record<never, never>;
  list_login_backups: { id: string };
  restore_login_backup: { id: string; backupPath: string };
  delete_login_backup: { id: string; backupPath: string };
  login_backups_size: Record<never, never>;
  set_shared_setup: { id: string; enabled: boolean };
  shared_setup_status: { id: string };
  use_shared_item: { id: string; item: string };
  global_shortcuts_status: Record<never, never>;
  folder_bindings: { id: string };
  bind_folder: { id: string; folder: string };
  unbind_folder: { id: string; folder: string };
}
