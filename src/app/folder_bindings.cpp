#include "app/folder_bindings.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "app/profile_edit.h"
#include "app/run_profile.h"
#include "base/log.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "process/launch.h"
#include "store/bindings_file.h"
#include "store/owned_files.h"

namespace velmora {
namespace {

// All three come from one snapshot, so the bindings file and the home folder belong to the same
// store as the profiles.
struct Context {
  std::vector<Profile> profiles;
  fs::path file;
  fs::path home;
};

Result<Context> context_of(AppCtx& ctx) {
  auto snapshot = profiles_snapshot(ctx);
  if (!snapshot) return fail(snapshot.error());
  // Only the profile list is moved out; roots and home are still intact when they are read after
  // it.
  return Context{std::move(snapshot->profiles), bindings_file(snapshot->roots), snapshot->home};
}

// A folder is bound by its real path, so it is found from inside it whichever way the
// shell got there. An entry written with a link in its path (by hand, or by an earlier
// version) is read as the folder it names today; one whose folder is gone keeps its text and
// is never followed. Should two entries of one kind then name one folder, the later wins.
void compare_real_folders(Bindings& b) {
  for (auto& f : b.folders) {
    std::error_code ec;
    const fs::path stored = text_path(f.folder);
    if (stored.is_absolute() && fs::is_directory(stored, ec)) f.folder = binding_folder_text(comparable_folder(stored));
  }
  // One pass from the end with a set of what is kept: a list of 20,000 bindings costs as
  // many lookups, not their square.
  std::unordered_set<std::string> seen;
  seen.reserve(b.folders.size());
  std::vector<FolderBinding> kept;
  kept.reserve(b.folders.size());
  for (auto it = b.folders.rbegin(); it != b.folders.rend(); ++it) {
    std::string key(1, static_cast<char>(it->kind));
    key += it->folder;
    if (seen.insert(std::move(key)).second) kept.push_back(std::move(*it));
  }
  b.folders.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

Result<Bindings> load_real_bindings(const fs::path& file) {
  auto b = load_bindings(file);
  if (b) compare_real_folders(*b);
  return b;
}

// Lock, read, change, save: the same rules as the other owned files.
Status edit_bindings(const fs::path& file, const std::function<Status(Bindings&)>& change) {
  auto lock = lock_owned_file(file);
  if (!lock) return fail(lock.error());
  auto b = load_real_bindings(file);
  if (!b) return fail(b.error());
  if (auto st = change(*b); !st) return st;
  return save_bindings(file, *b);
}

}  // namespace

std::string shell_quoted(std::string_view shell, std::string_view text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // PowerShell ends a single-quoted string at U+2018, U+2019, U+201A and U+201B as well
    // as at the ASCII quote (UTF-8 E2 80 98..9B), and reads each one doubled as itself.
    if (shell == "powershell" && c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] >= '\x98' &&
        text[i + 2] <= '\x9B') {
      const std::string_view mark = text.substr(i, 3);
      out.append(mark).append(mark);
      i += 2;
    } else if (c == '\'') {
      out += shell == "powershell" ? "''" : shell == "fish" ? "\\'" : "'\\''";
    } else if (c == '\\' && shell == "fish") {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

std::string set_line(std::string_view shell, std::string_view name, std::string_view value) {
  if (shell == "fish") return "set -gx " + std::string(name) + " " + shell_quoted(shell, value) + "\n";
  if (shell == "powershell") return "$env:" + std::string(name) + " = " + shell_quoted(shell, value) + "\n";
  return "export " + std::string(name) + "=" + shell_quoted(shell, value) + "\n";
}

// PowerShell reports an error when the variable does not exist; SilentlyContinue lets the line run
// when nothing was set.
std::string unset_line(std::string_view shell, std::string_view name) {
  if (shell == "fish") return "set -e " + std::string(name) + "\n";
  if (shell == "powershell") return "Remove-Item Env:" + std::string(name) + " -ErrorAction SilentlyContinue\n";
  return "unset " + std::string(name) + "\n";
}

}  // namespace

Result<fs::path> current_folder() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  if (ec || here.empty()) return fail(AppError::of<Err::CurrentFolderGone>());
  return here;
}

// Works for folders that do not exist: with /a/link pointing to /b, /a/link/new becomes /b/new
// even if new is missing. If resolving fails, the path is only tidied as text, so a result always
// comes back.
fs::path comparable_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path abs = fs::absolute(folder, ec);
  if (ec) abs = folder;
  fs::path resolved = fs::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : resolved;
}

Result<BindingsView> read_bindings_view(AppCtx& ctx) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  auto b = load_real_bindings(c->file);
  if (!b) return fail(b.error());
  return BindingsView{std::move(c->profiles), std::move(*b), std::move(c->home)};
}

Result<ProfileChoice> which_profile(const BindingsView& view, const fs::path& folder, std::optional<AppKind> kind) {
  return choose_profile(view.bindings, view.profiles, comparable_folder(folder), kind, view.home);
}

Result<ProfileChoice> which_profile(AppCtx& ctx, const fs::path& folder, std::optional<AppKind> kind) {
  auto view = read_bindings_view(ctx);
  if (!view) return fail(view.error());
  return which_profile(*view, folder, kind);
}

Result<Profile> bind_profile_folder(AppCtx& ctx, std::string_view profile_text, const fs::path& folder) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  auto profile = find_profile_by_text(c->profiles, profile_text);
  if (!profile) return fail(profile.error());
  const fs::path where = comparable_folder(folder);
  std::error_code ec;
  if (!fs::is_directory(where, ec)) return fail(AppError::of<Err::NotAFolder>(path_text(where)));
  auto st = edit_bindings(c->file, [&](Bindings& b) -> Status {
    bind_folder(b, binding_folder_text(where), *profile);
    return {};
  });
  if (!st) return fail(st.error());
  return *profile;
}

Result<std::size_t> unbind_profile_folder(AppCtx& ctx, const fs::path& folder) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  const std::string where = binding_folder_text(comparable_folder(folder));
  std::size_t removed = 0;
  auto st = edit_bindings(c->file, [&](Bindings& b) -> Status {
    removed = unbind_folder(b, where);
    if (removed == 0) return fail(AppError::of<Err::FolderNotBound>(home_relative(where, c->home)));
    return {};
  });
  if (!st) return fail(st.error());
  return removed;
}

Result<std::optional<Profile>> kind_default(AppCtx& ctx, AppKind kind) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  auto b = load_real_bindings(c->file);
  if (!b) return fail(b.error());
  for (const auto& d : b->defaults) {
    if (d.kind != kind) continue;
    for (const auto& p : c->profiles)
      if (p.id == d.profile_id) return std::optional<Profile>(p);
  }
  return std::optional<Profile>{};
}

Result<Profile> set_kind_default(AppCtx& ctx, AppKind kind, std::string_view profile_text) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  // The text is matched against this kind's profiles alone, so a namesake of another kind can
  // neither be chosen nor get in the way.
  std::vector<Profile> of_kind;
  for (const auto& p : c->profiles)
    if (p.app_kind == kind) of_kind.push_back(p);
  auto profile = find_profile_by_text(of_kind, profile_text);
  if (!profile) return fail(profile.error());
  auto st = edit_bindings(c->file, [&](Bindings& b) -> Status {
    set_default(b, kind, profile->id);
    return {};
  });
  if (!st) return fail(st.error());
  return *profile;
}

Result<std::vector<BoundFolder>> bound_folders(AppCtx& ctx, const Uuid& id) {
  auto view = read_bindings_view(ctx);
  if (!view) return fail(view.error());
  return bound_folders(*view, id);
}

std::vector<BoundFolder> bound_folders(const BindingsView& view, const Uuid& id) {
  std::vector<BoundFolder> out;
  for (const auto& f : view.bindings.folders) {
    if (f.profile_id != id) continue;
    std::error_code ec;
    // Looked at without following a link: a bound folder that is gone is shown, never used.
    out.push_back({f.folder, fs::is_directory(fs::symlink_status(f.folder, ec))});
  }
  return out;
}

Status unbind_profile_at(AppCtx& ctx, const Uuid& id, const std::string& folder) {
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  // The page may name the folder as it was stored, a link in its path included.
  std::error_code ec;
  const std::string real = fs::is_directory(text_path(folder), ec) ? binding_folder_text(comparable_folder(text_path(folder))) : folder;
  return edit_bindings(c->file, [&](Bindings& b) -> Status {
    const auto gone =
        std::erase_if(b.folders, [&](const FolderBinding& f) { return f.profile_id == id && (f.folder == folder || f.folder == real); });
    if (gone == 0) return fail(AppError::of<Err::ProfileNotBound>(home_relative(folder, c->home)));
    return {};
  });
}

void forget_profile_bindings(AppCtx& ctx, const Uuid& id) {
  fs::path file;
  {
    auto store = lock_recovering(ctx.profile_store);
    file = bindings_file(store->roots);
  }
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return;
  auto st = edit_bindings(file, [&](Bindings& b) -> Status {
    forget_profile(b, id);
    return {};
  });
  if (!st) log_line("could not remove the deleted profile's folder bindings: " + st.error().message());
}

Result<std::string> shell_env_lines(AppCtx& ctx, std::optional<std::string_view> profile_text, std::string_view shell) {
  if (shell != "bash" && shell != "zsh" && shell != "fish" && shell != "powershell") return fail(AppError::of<Err::UnknownShell>(shell));
  if (!profile_text) {
    std::string out;
    std::vector<std::string_view> seen;
    for (AppKind k : kAllKinds) {
      for (auto var : {facts(k).isolation_var, facts(k).console_var}) {
        if (!var || std::find(seen.begin(), seen.end(), *var) != seen.end()) continue;
        seen.push_back(*var);
        out += unset_line(shell, *var);
      }
    }
    return out;
  }
  auto c = context_of(ctx);
  if (!c) return fail(c.error());
  auto profile = find_profile_by_text(c->profiles, *profile_text);
  if (!profile) return fail(profile.error());
  if (!is_cli(profile->app_kind)) return fail(AppError::of<Err::ShellVariableConsoleOnly>(profile->name, display_name(profile->app_kind)));
  // The same guard as a launch: a data folder too broad to be one account's is refused.
  if (auto dir = checked_data_dir(profile->name, profile->data_dir, c->home); !dir) return fail(dir.error());
  std::string out;
  for (const auto& [name, value] : isolation_env(*profile)) out += set_line(shell, name, value);
  return out;
}

}  // namespace velmora
