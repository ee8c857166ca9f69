#pragma once
// The terminal's side of profiles: folders bound to a profile, each kind's default, and the
// lines that set a profile's variable for one shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ctx.h"
#include "model/bindings.h"

namespace velmora {

// A folder as bindings compare it: absolute, links in the existing part resolved (as the
// shell's current folder reports it), no trailing separator.
[[nodiscard]] fs::path comparable_folder(const fs::path& folder);

[[nodiscard]] Result<ProfileChoice> which_profile(AppCtx& ctx, const fs::path& folder, std::optional<AppKind> kind);
// `folder` must be an existing folder; a binding of the profile's kind there is replaced.
[[nodiscard]] Result<Profile> bind_profile_folder(AppCtx& ctx, std::string_view profile_text, const fs::path& folder);
// Removes every binding at `folder`; fails when there was none.
[[nodiscard]] Result<std::size_t> unbind_profile_folder(AppCtx& ctx, const fs::path& folder);
[[nodiscard]] Result<std::optional<Profile>> kind_default(AppCtx& ctx, AppKind kind);
[[nodiscard]] Result<Profile> set_kind_default(AppCtx& ctx, AppKind kind, std::string_view profile_text);
// The folders bound to a profile, each with whether it still exists.
struct BoundFolder {
  std::string folder;
  bool exists = false;
};
[[nodiscard]] Result<std::vector<BoundFolder>> bound_folders(AppCtx& ctx, const Uuid& id);

// The profiles and bindings.json, each read once, for a command that asks several questions
// (`which` for each kind and the folders of each profile it names).
struct BindingsView {
  std::vector<Profile> profiles;
  Bindings bindings;
  fs::path home;
};
[[nodiscard]] Result<BindingsView> read_bindings_view(AppCtx& ctx);
[[nodiscard]] Result<ProfileChoice> which_profile(const BindingsView& view, const fs::path& folder, std::optional<AppKind> kind);
[[nodiscard]] std::vector<BoundFolder> bound_folders(const BindingsView& view, const Uuid& id);

// Removes the profile's binding at `folder` (as bound_folders names it, existing or not);
// fails when that profile has none there.
[[nodiscard]] Status unbind_profile_at(AppCtx& ctx, const Uuid& id, const std::string& folder);
// After a delete: the profile's bindings and default mark go. Best effort, reported on stderr.
void forget_profile_bindings(AppCtx& ctx, const Uuid& id);

// The folder the process works in; a clear refusal when it was removed meanwhile (the
// system cannot name it then), for the terminal commands that go by it.
[[nodiscard]] Result<fs::path> current_folder();

// `text` single-quoted for the shell ("bash", "zsh", "fish", "powershell"), so that nothing
// inside is expanded or ends the string.
[[nodiscard]] std::string shell_quoted(std::string_view shell, std::string_view text);

// Lines for `eval` in bash or zsh, `| source` in fish, `| Invoke-Expression` in PowerShell
// ("bash", "zsh", "fish", "powershell"): the profile's variable set (CLI kinds only, behind
// the data folder's guard), or with no profile both variables removed.
[[nodiscard]] Result<std::string> shell_env_lines(AppCtx& ctx, std::optional<std::string_view> profile_text, std::string_view shell);

}  // namespace velmora
