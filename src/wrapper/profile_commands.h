#pragma once
// Per-profile commands: for each console-tool profile a small script in the user's bin
// folder, named after the tool and the profile ("claude-work"), that runs
// `velmoractl run ID` with the caller's arguments. Only files that carry Velmora's mark are
// ever replaced or removed.
#include <optional>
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

// The one-line text by which a command names the configuration that wrote it: the
// application root's path with "%", CR and LF percent-encoded.
[[nodiscard]] std::string configuration_label(const fs::path& app_root);

enum class CommandFileState { Missing, Ours, Foreign };
// Ours: a regular file that starts with Velmora's mark and names `configuration` (or names
// none: an earlier version's file, rewritten but never removed). A link, another
// configuration's command or any other file is Foreign.
[[nodiscard]] CommandFileState command_file_state(const fs::path& path, const std::string& configuration);

// What keeps a command from being written: the Foreign file at its path, or a program of
// the same name in another PATH folder, which the command would hide or be hidden by.
[[nodiscard]] std::optional<fs::path> command_blocker(const ProfileCommand& command, const fs::path& dir, const std::string& configuration);

struct BlockedCommand {
  fs::path path;  // the command's own path
  fs::path by;    // what blocks it
  friend bool operator==(const BlockedCommand&, const BlockedCommand&) = default;
};

struct CommandSync {
  std::vector<fs::path> written;
  std::vector<fs::path> removed;
  std::vector<BlockedCommand> blocked;
  std::vector<std::string> failures;  // path: reason
};
// Writes every wanted command whose file is missing or out of date, skipping blocked
// names, and removes every other command of this configuration in `dir` (a command of
// ours that became blocked included). A `ctl_program` that is not an absolute path is
// never written into a script: nothing is written then, and the reason is a failure.
// Never fails as a whole; what could not be done is listed.
[[nodiscard]] CommandSync sync_profile_commands(const std::vector<ProfileCommand>& wanted, const fs::path& dir, const fs::path& ctl_program,
                                                const std::string& configuration);

}  // namespace velmora
