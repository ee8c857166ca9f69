/*
 * Decides which folder a console profile works in when started from the desktop, and stores the
 * user's choice of it. launch_start_folder builds on start_folder_for and turns "none found" into
 * an error. set_start_folder checks the path, then edits the list, and only after a successful
 * edit rewrites the wrapper and refreshes the tray menu.
 */
#include "app/start_folder.h"

#include <system_error>

#include "app/folder_bindings.h"
#include "app/profile_edit.h"
#include "app/shell_port.h"
#include "app/wrapper_ops.h"
#include "base/log.h"
#include "model/bindings.h"
#include "model/text_path.h"

namespace velmora {

namespace {

// With the error_code overload a path that cannot be examined counts as no folder instead of
// throwing.
bool is_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(text_path(path), ec);
}

}  // namespace

// A stored folder that is gone is an error and does not fall back to a binding, which could start
// the tool in a different project than the one chosen.
Result<std::optional<std::string>> start_folder_for(AppCtx& ctx, const Profile& profile) {
  if (profile.start_folder) {
    if (!is_folder(*profile.start_folder)) return fail(AppError::of<Err::StartFolderGone>(profile.name, *profile.start_folder));
    return profile.start_folder;
  }
  auto bound = bound_folders(ctx, profile.id);
  if (!bound) return fail(bound.error());
  // Read from the back, which relies on bound_folders listing the most recent binding last: for A,
  // B and C with C gone, the result is B.
  for (auto it = bound->rbegin(); it != bound->rend(); ++it)
    if (it->exists) return std::optional<std::string>(it->folder);
  return std::optional<std::string>{};
}

// An empty success therefore means a desktop kind; a console profile gets either a folder or an
// error.
Result<std::optional<std::string>> launch_start_folder(AppCtx& ctx, const Profile& profile) {
  if (!is_cli(profile.app_kind)) return std::optional<std::string>{};
  auto folder = start_folder_for(ctx, profile);
  if (!folder) return fail(folder.error());
  if (!*folder) return fail(AppError::of<Err::NoStartFolder>(profile.name));
  return folder;
}

Result<Profile> set_start_folder(AppCtx& ctx, ShellPort& shell, const Uuid& id, const std::optional<std::string>& folder) {
  if (folder) {
    // The page has no current folder: a relative path would silently name one of Velmora's.
    if (folder->empty() || !text_path(*folder).is_absolute()) return fail(AppError::of<Err::StartFolderNotAbsolute>());
    std::error_code ec;
    // Symbolic links are followed, so a link to a folder is accepted. A path whose status cannot
    // be read is reported as not a folder.
    const auto type = fs::status(text_path(*folder), ec).type();
    if (type == fs::file_type::not_found) return fail(AppError::of<Err::FolderMissing>(*folder));
    if (type != fs::file_type::directory) return fail(AppError::of<Err::NotAFolder>(*folder));
  }
  Profile updated;
  auto st = edit_profiles(ctx, [&](ProfileStore& store) -> Status {
    auto pos = find_profile(store, id);
    if (!pos) return fail(AppError::profile_not_found());
    Profile& p = store.profiles[*pos];
    // Checked before anything is changed, and for clearing as well as for setting.
    if (!is_cli(p.app_kind)) return fail(AppError::of<Err::StartFolderConsoleOnly>(p.name, display_name(p.app_kind)));
    if (folder)
      p.start_folder = binding_folder_text(text_path(*folder));
    else
      p.start_folder.reset();
    updated = p;
    return {};
  });
  if (!st) return fail(st.error());
  // A wrapper in the desktop's menu starts where the profile now says; the choice is saved
  // either way.
  if (updated.wrapper_path) {
    if (auto rewritten = generate_wrapper(ctx, id); !rewritten)
      log_line("could not rewrite the launcher of " + updated.name + ": " + rewritten.error().message());
  }
  shell.refresh_tray_menu();
  return updated;
}

}  // namespace velmora
