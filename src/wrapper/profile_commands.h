#pragma once
// Per-profile commands: for each console-tool profile a small script in the user's bin
// folder, named after the tool and the profile ("claude-work"), that runs
// `velmoractl run ID` with the caller's arguments. Only files that carry Velmora's mark are
// ever replaced or removed.
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"

namespace velmora {

struct ProfileCommand {
  Uuid id;
  AppKind kind = AppKind::ClaudeCli;
  std::string profile_name;
  std::string command;  // "claude-work"
  fs::path path;        // in the commands folder, with the platform's extension
};

// Lower-case ASCII letters and digits; every other run of characters becomes one "-", and
// no "-" is left at either end ("Client: Acme" -> "client-acme").
[[nodiscard]] std::string command_slug(std::string_view name);

// One command per console-tool profile: tool, "-", slug. A name with no ASCII letter or
// digit uses the first eight characters of the id instead of the slug. When two profiles
// would share a command, the older one (createdAt, then id) keeps it and the other gets
// "-" and the first eight characters of its id appended, so reordering renames nothing.
[[nodiscard]] std::vector<ProfileCommand> plan_profile_commands(const std::vector<Profile>& profiles, const fs::path& dir);

enum class CommandFileState { Missing, Ours, Foreign };
// Ours: a regular file that starts with Velmora's mark. A link is never ours.
[[nodiscard]] CommandFileState command_file_state(const fs::path& path);

struct CommandSync {
  std::vector<fs::path> written;
  std::vector<fs::path> removed;
  std::vector<fs::path> blocked;     // a file Velmora did not write holds the name
  std::vector<std::string> failures; // path: reason
};
// Writes every wanted command whose file is missing or out of date, skipping names held
// by files Velmora did not write, and removes every other file of Velmora's in `dir`.
// Never fails as a whole; what could not be done is listed.
[[nodiscard]] CommandSync sync_profile_commands(const std::vector<ProfileCommand>& wanted, const fs::path& dir,
                                                const fs::path& ctl_program);

}  // namespace velmora
