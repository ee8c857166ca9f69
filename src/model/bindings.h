#pragma once
// Folders that remember their profile, and each kind's default profile: what `velmoractl run`
// with no name (or with only a kind) picks, and what `which` explains. Kept in
// "bindings.json" beside the profile list, never in the project's folder.
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace velmora {

struct FolderBinding {
  std::string folder;  // absolute, lexically normal, no trailing separator
  AppKind kind = AppKind::ClaudeCli;
  Uuid profile_id;
  friend bool operator==(const FolderBinding&, const FolderBinding&) = default;
};

struct KindDefault {
  AppKind kind = AppKind::ClaudeCli;
  Uuid profile_id;
  friend bool operator==(const KindDefault&, const KindDefault&) = default;
};

struct Bindings {
  std::vector<FolderBinding> folders;  // at most one per (folder, kind); the latest bound last
  std::vector<KindDefault> defaults;   // at most one per kind
  friend bool operator==(const Bindings&, const Bindings&) = default;
};

// {"folders": [{"folder", "appKind", "profileId"}], "defaults": {"<kind>": "<id>"}}.
[[nodiscard]] json bindings_to_json(const Bindings& b);
// Unknown keys are ignored; a wrong type or kind fails with the reader's reason.
[[nodiscard]] Result<Bindings> bindings_from_json(const json& j);

// The folder as bindings store it.
[[nodiscard]] std::string binding_folder_text(const fs::path& folder);

// Binds `folder` to the profile for its kind (replacing that kind's binding there), as the
// latest binding.
void bind_folder(Bindings& b, const std::string& folder, const Profile& profile);
// Removes every binding at `folder` (of `kind` only, when given); how many went.
std::size_t unbind_folder(Bindings& b, const std::string& folder, std::optional<AppKind> kind = std::nullopt);
void set_default(Bindings& b, AppKind kind, std::optional<Uuid> profile_id);
// A deleted profile takes its bindings and its default mark with it; true when any went.
bool forget_profile(Bindings& b, const Uuid& id);

struct ProfileChoice {
  Profile profile;
  std::string reason;  // "bound at ~/work/acme", "default for claude-cli"
};
// The profile that applies in `folder` (for `kind`, or any kind when nullopt): the binding
// of the nearest bound ancestor (the folder itself first), else the kind's default. Bindings
// to profiles that are gone are passed over. The error lists what could be meant.
[[nodiscard]] Result<ProfileChoice> choose_profile(const Bindings& b, const std::vector<Profile>& profiles, const fs::path& folder,
                                                   std::optional<AppKind> kind, const fs::path& home);

// "~/x" for a folder under `home`, else the folder as it is.
[[nodiscard]] std::string home_relative(const std::string& folder, const fs::path& home);

}  // namespace velmora
