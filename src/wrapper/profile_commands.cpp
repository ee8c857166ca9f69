/*
 * Plans a command name and path for each eligible profile, then makes one folder match that plan.
 * sync_profile_commands writes the scripts that are missing or differ, and afterwards sweeps the
 * folder for leftovers. Ownership is read from the head of each file, so no separate list is kept.
 * The plan must therefore cover all profiles, since a command absent from it is removed. The
 * configuration text is compared exactly and has to be the same from run to run.
 */
#include "wrapper/profile_commands.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "model/text_path.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/programs.h"
#include "platform/program_search.h"

namespace velmora {
namespace {

std::string short_id(const Uuid& id) { return to_string(id).substr(0, 8); }

// Enough for the shebang and the mark.
std::string file_head(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A short file keeps only the bytes it has, and one that cannot be opened gives an empty string.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string command_slug(std::string_view name) {
  std::string out;
  bool gap = false;
  for (char c : name) {
    // Plain range checks keep this independent of the locale. Bytes of a non-ASCII letter count as
    // a gap, so "Café 2" becomes "caf-2".
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      // The dash waits until another kept character arrives, which is why none can stand at either
      // end: " R&D 2 " gives "r-d-2".
      if (gap && !out.empty()) out += '-';
      out += lower;
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

std::vector<ProfileCommand> plan_profile_commands(const std::vector<Profile>& profiles, const fs::path& dir) {
  // These pointers refer to elements of `profiles` and also serve as map keys below.
  std::vector<const Profile*> cli;
  for (const auto& p : profiles)
    if (is_cli(p.app_kind) && facts(p.app_kind).command_name) cli.push_back(&p);
  // Oldest first decides who keeps a shared name; the result keeps the store's order.
  std::vector<const Profile*> by_age = cli;
  std::stable_sort(by_age.begin(), by_age.end(), [](const Profile* a, const Profile* b) {
    if (a->created_at != b->created_at) return a->created_at < b->created_at;
    // The id settles equal creation times, so the order of the input never decides who keeps the
    // name.
    return to_string(a->id) < to_string(b->id);
  });
  std::map<const Profile*, std::string> names;
  std::set<std::string> taken;
  for (const Profile* p : by_age) {
    std::string slug = command_slug(p->name);
    // Without this, a name with no usable character would leave only the tool and a dash.
    if (slug.empty()) slug = short_id(p->id);
    std::string name = std::string(*facts(p->app_kind).command_name) + "-" + slug;
    if (taken.contains(name)) name += "-" + short_id(p->id);
    taken.insert(name);
    names[p] = name;
  }
  std::vector<ProfileCommand> out;
  for (const Profile* p : cli) {
    const std::string& name = names[p];
    out.push_back({p->id, p->app_kind, p->name, name, dir / platform::profile_command_file_name(name)});
  }
  return out;
}

std::string configuration_label(const fs::path& app_root) {
  std::string out;
  // The percent sign is encoded too, so a path that literally holds "%0A" becomes "%250A" and
  // cannot be confused with one that holds a line feed.
  for (const char c : path_text(app_root)) {
    if (c == '%')
      out += "%25";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else
      out += c;
  }
  return out;
}

CommandFileState command_file_state(const fs::path& path, const std::string& configuration) {
  switch (platform::file_type(path)) {
    case platform::FileType::Missing:
      return CommandFileState::Missing;
    case platform::FileType::File: {
      const auto named = platform::profile_command_configuration(file_head(path));
      // An absent value means the file is not a command of ours at all; a present but empty one
      // means that it names no configuration.
      return named && (named->empty() || *named == configuration) ? CommandFileState::Ours : CommandFileState::Foreign;
    }
    default:
      return CommandFileState::Foreign;
  }
}

std::optional<fs::path> command_blocker(const ProfileCommand& command, const fs::path& dir, const std::string& configuration) {
  if (command_file_state(command.path, configuration) == CommandFileState::Foreign) return command.path;
  // The search leaves out `dir`, or a command already written there would block itself.
  return platform::find_on_path_outside(command.command, dir);
}

CommandSync sync_profile_commands(const std::vector<ProfileCommand>& wanted, const fs::path& dir, const fs::path& ctl_program,
                                  const std::string& configuration) {
  CommandSync sync;
  // Paths the sweep must leave alone. A blocked command is not added, so a file of this
  // configuration at its path is removed below.
  std::set<fs::path> keep;
  // "./velmoractl" would run whatever the caller's folder holds under that name.
  const bool ctl_usable = ctl_program.is_absolute();
  if (!ctl_usable && !wanted.empty())
    sync.failures.push_back("no profile command written: velmoractl was found only as '" + path_text(ctl_program) +
                            "', not at an absolute path");
  for (const auto& c : wanted) {
    if (auto by = command_blocker(c, dir, configuration)) {
      sync.blocked.push_back({c.path, *by});
      continue;
    }
    // Recorded before the check on ctl_program, so scripts that already exist survive the sweep
    // even when nothing can be written.
    keep.insert(c.path);
    if (!ctl_usable) continue;
    const std::string text = platform::profile_command_text(ctl_program, to_string(c.id), configuration);
    // An up-to-date file is left untouched and does not appear in `written`.
    if (command_file_state(c.path, configuration) == CommandFileState::Ours && whole_file(c.path) == text) continue;
    (void)platform::create_shared_directories(dir);  // a folder that cannot be made fails the write below
    if (auto st = platform::write_wrapper_script(c.path, text); !st) {
      sync.failures.push_back(path_text(c.path) + ": " + st.error().message());
      continue;
    }
    sync.written.push_back(c.path);
  }
  std::error_code ec;
  // A folder that cannot be opened sets ec, and the loop ends before its first round with nothing
  // removed.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (keep.contains(path) || platform::file_type(path) != platform::FileType::File) continue;
    // Only this configuration's own commands: another configuration sharing the home keeps
    // its own, and an earlier version's file cannot tell whose it is.
    if (platform::profile_command_configuration(file_head(path)) != configuration) continue;
    // A file that vanished in the meantime makes remove return false with no error, and then it is
    // listed neither as removed nor as a failure.
    std::error_code rm;
    if (fs::remove(path, rm))
      sync.removed.push_back(path);
    else if (rm)
      sync.failures.push_back(path_text(path) + ": " + rm.message());
  }
  return sync;
}

}  // namespace velmora
