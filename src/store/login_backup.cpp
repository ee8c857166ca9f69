#include "store/login_backup.h"
#include "model/text_path.h"

#include <algorithm>
#include <system_error>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/stop_points.h"
#include "store/store_setup.h"

namespace velmora {

std::string backup_base_name(const Uuid& id, std::chrono::system_clock::time_point now) {
  return to_string(id) + "-" + platform::local_time_text(now, "%Y%m%d-%H%M%S");
}

fs::path first_free_backup_path(const fs::path& kind_dir, const std::string& base) {
  // Anything present under a name (even a dangling link) makes it taken.
  auto taken = [](const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
  };
  fs::path candidate = kind_dir / base;
  for (unsigned n = 2; taken(candidate); ++n) candidate = kind_dir / (base + "-" + std::to_string(n));
  return candidate;
}

Result<std::optional<fs::path>> move_data_to_backup(const fs::path& data_dir, const fs::path& backups_root, AppKind kind, const Uuid& id) {
  std::error_code ec;
  (void)fs::status(data_dir, ec);
  if (ec) return std::optional<fs::path>{};
  // An empty folder holds no login: it goes, rather than piling up empty backups. Should a
  // file turn up meanwhile, the removal fails and the folder is moved aside as usual.
  if (fs::is_directory(fs::symlink_status(data_dir, ec)) && fs::is_empty(data_dir, ec) && !ec && fs::remove(data_dir, ec) && !ec)
    return std::optional<fs::path>{};
  const fs::path kind_dir = backups_root / std::string(kind_folder(kind));
  if (auto made = platform::create_private_directories(kind_dir); !made) return fail(made.error());
  // One reading of the clock; the suffixes separate resets within the same second.
  const fs::path target = first_free_backup_path(kind_dir, backup_base_name(id, std::chrono::system_clock::now()));
  if (auto moved = platform::move_no_replace(data_dir, target); !moved) return fail(moved.error());
  return std::optional<fs::path>(target);
}

namespace {

// Digits only, as many as asked, at `pos`; -1 otherwise.
int digits_at(const std::string& s, std::size_t pos, std::size_t count) {
  if (pos + count > s.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<BackupNameParts> parse_backup_name(const std::string& name, const Uuid& id) {
  const std::string prefix = to_string(id) + "-";
  // id-YYYYmmdd-HHMMSS, then nothing or -N (decimal, no padding, from 2 on).
  constexpr std::size_t kStampLength = 15;
  if (!name.starts_with(prefix) || name.size() < prefix.size() + kStampLength) return std::nullopt;
  const std::size_t at = prefix.size();
  if (name[at + 8] != '-') return std::nullopt;
  const int year = digits_at(name, at, 4), month = digits_at(name, at + 4, 2), day = digits_at(name, at + 6, 2);
  const int hour = digits_at(name, at + 9, 2), minute = digits_at(name, at + 11, 2), second = digits_at(name, at + 13, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;

  BackupNameParts parts;
  const std::string tail = name.substr(at + kStampLength);
  if (!tail.empty()) {
    if (tail.size() < 2 || tail.size() > 10 || tail[0] != '-' || tail[1] == '0') return std::nullopt;
    const int n = digits_at(tail, 1, tail.size() - 1);
    if (n < 2) return std::nullopt;
    parts.suffix = static_cast<unsigned>(n);
  }
  auto created = platform::local_time_point(year, month, day, hour, minute, second);
  if (!created) return std::nullopt;
  parts.created = *created;
  return parts;
}

Result<std::vector<LoginBackup>> list_login_backups(const fs::path& backups_root, AppKind kind, const Uuid& id) {
  std::vector<LoginBackup> out;
  const fs::path kind_dir = backups_root / std::string(kind_folder(kind));
  // A kind folder replaced by a link is not followed: it holds no backups of ours.
  if (platform::file_type(kind_dir) != platform::FileType::Directory) return out;
  std::error_code ec;
  fs::directory_iterator it(kind_dir, ec);
  if (ec) return fail(AppError::io_code(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(AppError::io_code(ec));
    const fs::path& path = it->path();
    auto parts = parse_backup_name(path_text(path.filename()), id);
    if (!parts || platform::file_type(path) != platform::FileType::Directory) continue;
    // A folder that cannot be measured is still listed, so it can be restored or deleted.
    out.push_back(LoginBackup{path, parts->created, parts->suffix, platform::tree_size(path).value_or(0)});
  }
  if (ec) return fail(AppError::io_code(ec));
  std::sort(out.begin(), out.end(), [](const LoginBackup& a, const LoginBackup& b) {
    return a.created != b.created ? a.created > b.created : a.suffix > b.suffix;
  });
  return out;
}

std::optional<fs::path> match_backup(const std::vector<LoginBackup>& backups, const std::string& candidate) {
  fs::path asked = text_path(candidate).lexically_normal();
  if (!asked.is_absolute()) return std::nullopt;
  if (!asked.has_filename()) asked = asked.parent_path();  // "…/name/" names the folder itself
  for (const LoginBackup& b : backups)
    if (b.path.lexically_normal() == asked) return b.path;
  return std::nullopt;
}

Status move_backup_into_place(const fs::path& backup, const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir.parent_path(), ec);
  if (ec) return fail(AppError::io_code(ec));
  return platform::move_no_replace(backup, data_dir);
}

Result<std::uint64_t> delete_login_backup(const fs::path& backup) {
  // Moved aside first, under a hidden name the listing skips and the start-up sweep removes:
  // a removal cut short must not leave half a backup that is listed and restores.
  const fs::path aside = work_in_progress_path(backup.parent_path(), kDeletingPrefix, path_text(backup.filename()));
  if (auto moved = platform::move_no_replace(backup, aside); !moved) return fail(moved.error());
  platform::stop_point("backup-moved-aside");
  platform::RemoveOutcome outcome = platform::remove_tree_measured(aside);
  if (!outcome.removed) return fail(AppError::io(outcome.error));
  return outcome.bytes;
}

}  // namespace velmora
