/*
 * Deletes a profile's launcher files and keeps the record of them in the profile list. The
 * recorded text is checked by its form alone before the disk is looked at. A path that
 * record_wrapper returns can go to remove_wrapper after the list is saved.
 */
#include "store/wrapper_removal.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "model/path_guard.h"
#include "model/text_path.h"
#include "platform/files.h"
#include "platform/launchers.h"

namespace velmora {

void remove_wrapper(const std::string& text, const fs::path& wrappers_root, AppKind kind) {
  if (text.empty()) return;
  const fs::path folder = lexical_path(path_text(wrappers_root / std::string(kind_folder(kind))));
  const fs::path path = lexical_path(text);
  auto leave = [&](const std::string& why) { log_line("launcher left in place: " + text + " (" + why + ")"); };
  // The parent must equal the folder, so a file in a sub-folder is refused too. Both sides went
  // through lexical_path to compare in one form.
  if (!path.is_absolute() || path.parent_path() != folder || path.extension() != platform::shortcut_extension()) {
    leave("not a " + platform::shortcut_extension() + " file in " + path_text(folder));
    return;
  }
  fs::path script = path;
  script.replace_extension(platform::wrapper_script_extension());
  // The shortcut comes first: if it is a folder or link, the script stays as well.
  for (const fs::path& file : {path, script}) {
    switch (platform::file_type(file)) {
      case platform::FileType::Missing:
        break;  // already gone
      case platform::FileType::File: {
        std::error_code ec;
        fs::remove(file, ec);  // best effort: the profile change does not wait on it
        break;
      }
      default:
        leave(path_text(file) + " is not a regular file");
        return;
    }
  }
}

bool wrapper_recorded(const std::vector<Profile>& profiles, const std::string& path) {
  return std::ranges::any_of(profiles, [&](const Profile& p) { return p.wrapper_path == path; });
}

std::optional<std::string> record_wrapper(std::vector<Profile>& profiles, std::size_t index, const std::string& path) {
  // The new path goes in before wrapper_recorded looks; otherwise this profile's own old entry
  // would match.
  std::optional<std::string> old = std::exchange(profiles[index].wrapper_path, path);
  if (!old || *old == path || wrapper_recorded(profiles, *old)) return std::nullopt;
  return old;
}

}  // namespace velmora
