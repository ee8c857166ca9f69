#pragma once
// Backups made by a login reset: "<Profile Backups>/<kind>/<id>-<local time>[-N]".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/storage.h"

namespace velmora {

// id + "-" + local time as "%Y%m%d-%H%M%S".
[[nodiscard]] std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now);
// `base`, else `base`-2, -3, ...: the first name under `kind_dir` where nothing exists.
[[nodiscard]] fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base);

// Moves an existing data folder aside into a new backup and returns where it went; nullopt
// when there was no data folder, or an empty one (which is removed instead: a backup of
// nothing is no backup). Nothing is copied; the move never replaces.
[[nodiscard]] Result<std::optional<fs::path>> move_data_to_backup(const fs::path& data_dir, const fs::path& backups_root, AppKind kind,
                                                                  const Uuid& id);

// One backup folder of a profile as found on disk.
struct LoginBackup {
  fs::path path;
  std::chrono::system_clock::time_point created;  // the local time in its name
  unsigned suffix = 1;                            // N of "-N"; 1 when there is none
  std::uint64_t size = 0;                         // tree size, links counted 0
};

// The time and suffix a backup name of `id` carries; nullopt for any other name.
struct BackupNameParts {
  std::chrono::system_clock::time_point created;
  unsigned suffix = 1;
};
[[nodiscard]] std::optional<BackupNameParts> parse_backup_name(const std::string& name, const Uuid& id);

// The backups of profile `id` under `backups_root`/kind folder, newest first (a later
// suffix of the same second counts as newer). Only real folders count: a link or file
// that carries a backup's name is not a backup and is never followed. A missing kind
// folder gives an empty list.
[[nodiscard]] Result<std::vector<LoginBackup>> list_login_backups(const fs::path& backups_root, AppKind kind, const Uuid& id);

// `candidate` when it names, after lexical normalisation, exactly one of `backups`;
// nothing on disk is consulted, so a link can never lead elsewhere.
[[nodiscard]] std::optional<fs::path> match_backup(const std::vector<LoginBackup>& backups, const std::string& candidate);

// Moves `backup` into the (absent) data directory `data_dir`, never replacing anything.
[[nodiscard]] Status move_backup_into_place(const fs::path& backup, const fs::path& data_dir);

// Deletes one backup folder and everything under it without following links; returns the
// bytes removed. A folder that could only partly be removed is an Io error.
[[nodiscard]] Result<std::uint64_t> delete_login_backup(const fs::path& backup);

}  // namespace velmora
