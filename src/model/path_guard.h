#pragma once
// Guards for paths that come from profiles.json. The file may be edited by hand, so a
// dataDir or a wrapper path is only text: it is read lexically (no link is followed to
// decide what it names) and checked against Velmora's own folders before anything acts
// on it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "model/kinds.h"

namespace velmora {

namespace fs = std::filesystem;

// The path with "." and ".." resolved as text and no trailing separator; links are not
// consulted, so "/a/link/.." is "/a" whatever the link points to.
[[nodiscard]] fs::path lexical_path(std::string_view text);
// An absolute path that lexical_path would leave as it is ("/a/b": no empty, "." or ".."
// component, no trailing separator), on systems whose only separator is '/'.
[[nodiscard]] bool is_plain_absolute(std::string_view text);

// Why a data folder is too broad to act on: it is relative, the root, the home folder or
// an ancestor of the home folder. nullopt when it is none of these.
[[nodiscard]] std::optional<std::string> unsafe_data_dir_reason(std::string_view data_dir, const fs::path& home);
// The same for many folders against one home folder, whose real path is looked up once.
class DataDirGuard {
 public:
  DataDirGuard();  // the home folder the platform reports now
  explicit DataDirGuard(const fs::path& home);
  [[nodiscard]] std::optional<std::string> reason(std::string_view data_dir) const;

 private:
  fs::path home_;
  std::optional<fs::path> real_home_;
  std::string home_text_, real_home_text_;
};
// The same against the home folder the platform reports now.
[[nodiscard]] bool is_unsafe_data_dir(std::string_view data_dir);

// "cannot use the data folder '<dir>' of <name>: <reason>".
[[nodiscard]] AppError unsafe_data_dir_error(std::string_view name, std::string_view data_dir, std::string_view reason);
// The normalised data folder, or the refusal above.
[[nodiscard]] Result<fs::path> checked_data_dir(std::string_view name, std::string_view data_dir, const fs::path& home);

// A data folder that may be deleted (wiped) or have entries deleted (purged): strictly
// inside one of the kind folders of `profiles_root` ("Profiles/claude/…"), every folder
// below the kind folder a real folder (not a link), and the target itself a real folder or
// absent. Returns the normalised path, or a refusal that names the folder and why.
[[nodiscard]] Result<fs::path> deletable_data_dir(std::string_view data_dir, const fs::path& profiles_root);

}  // namespace velmora
