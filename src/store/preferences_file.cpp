/*
 * Loads preferences from JSON, saves them, and keeps a process's copy in step with the file
 * through a stamp the caller holds. The strict read reports failures, while the refresh swallows
 * them. Refresh and save need the same stamp, or the process rereads its own write.
 */
#include "store/preferences_file.h"

#include <system_error>

#include "base/json.h"
#include "base/utf8.h"
#include "model/json_reader.h"
#include "store/owned_files.h"

namespace velmora {

void refresh_preferences(const fs::path& file, Preferences& prefs, std::optional<platform::FileStamp>& stamp) {
  const auto now = platform::file_stamp(file);
  if (now == stamp) return;
  // Recorded before the read, so a write during it shows as a difference next time, and a broken
  // file is not parsed again until it changes.
  stamp = now;
  if (!now) return;  // removed by hand: what this process holds stays, and is saved next time
  auto bytes = read_file_bytes(file);
  if (!bytes) return;
  try {
    if (auto parsed = preferences_from_json(parse_json(*bytes))) prefs = *parsed;
  } catch (const json::exception&) {
  }
}

Result<std::optional<Preferences>> read_preferences(const fs::path& file) {
  std::error_code ec;
  if (fs::status(file, ec).type() == fs::file_type::not_found) return std::optional<Preferences>{};
  auto bytes = read_file_bytes(file);
  if (!bytes) return fail(bytes.error());
  // The lossy copy equals the input only when no malformed bytes had to be altered.
  if (lossy_utf8(*bytes) != *bytes) return fail(AppError::serialization("stream did not contain valid UTF-8"));
  try {
    auto parsed = preferences_from_json(parse_json(*bytes));
    if (!parsed) return fail(parsed.error());
    return std::optional<Preferences>(*parsed);
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
}

Status save_preferences(const fs::path& file, const Preferences& p) { return write_json_atomically(file, preferences_to_json(p)); }

Status save_preferences(const fs::path& file, const Preferences& p, std::optional<platform::FileStamp>& stamp) {
  // A failed write leaves the stamp as it was.
  if (auto st = save_preferences(file, p); !st) return st;
  stamp = platform::file_stamp(file);
  return {};
}

}  // namespace velmora
