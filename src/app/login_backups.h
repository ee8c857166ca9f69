#pragma once
// The backups a login reset leaves behind: listing, restoring and deleting them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_ctx.h"
#include "store/login_backup.h"

namespace velmora {

// path, createdAt, size, sizeDisplay
[[nodiscard]] json login_backup_to_json(const LoginBackup& b);

struct LoginRestoreResult {
  std::string restored_from;
  std::optional<std::string> backup_path;  // where the data in place before went; null when there was none
};
// restoredFrom, backupPath
[[nodiscard]] json login_restore_result_to_json(const LoginRestoreResult& r);

// bytesFreed, bytesFreedDisplay
[[nodiscard]] json backup_deleted_to_json(std::uint64_t bytes_freed);
// total, totalDisplay
[[nodiscard]] json backups_total_to_json(std::uint64_t total);

// The profile's backups, newest first. The store lock is held only to look the profile up.
[[nodiscard]] Result<std::vector<LoginBackup>> list_login_backups(AppCtx& ctx, const Uuid& id);

// Puts one of the profile's backups back in place of its data. The current data first
// becomes a new backup, so a restore that stops half-way leaves both in the next listing.
// Refused while the profile runs and for any path that is not one of its backups. Holds
// the store lock throughout, like a reset.
[[nodiscard]] Result<LoginRestoreResult> restore_login_backup(AppCtx& ctx, const Uuid& id, const std::string& backup_path);

// Removes one of the profile's backups (links inside are removed, never followed); returns
// the bytes freed. Holds the store lock so a restore cannot take the folder meanwhile.
[[nodiscard]] Result<std::uint64_t> delete_login_backup(AppCtx& ctx, const Uuid& id, const std::string& backup_path);

// Bytes under the backups root, every profile's and those of deleted profiles; 0 when it
// does not exist.
[[nodiscard]] Result<std::uint64_t> login_backups_total_size(AppCtx& ctx);

}  // namespace velmora
