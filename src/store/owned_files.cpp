#include "store/owned_files.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "base/json.h"
#include "base/log.h"
#include "model/json_reader.h"
#include "model/text_path.h"
#include "platform/env.h"

namespace velmora {

std::string unique_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (!platform::secure_random(&bits, sizeof bits)) bits = 0;
  bits ^= counter.fetch_add(1) + 1;  // distinct within this process even without randomness
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

fs::path owned_lock_path(const fs::path& file) {
  fs::path p = file;
  p += ".lock";
  return p;
}

Result<std::string> read_file_bytes(const fs::path& file) { return platform::read_regular_file(file); }

fs::path final_target(const fs::path& file) {
  // Followed by hand, hop by hop, so that a link to a file that does not exist yet still
  // names where the file goes.
  fs::path at = file;
  for (int hop = 0; hop < 40 && platform::file_type(at) == platform::FileType::Symlink; ++hop) {
    std::error_code ec;
    fs::path next = fs::read_symlink(at, ec);
    if (ec) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

std::string to_pretty_json(const json& value) {
  // nlohmann's indented form is byte for byte the owned files' form: "key": value,
  // two spaces per level, "[]" / "{}" when empty, UTF-8 unescaped, no final newline.
  return value.dump(2);
}

Status write_json_atomically(const fs::path& link_or_target, const json& value) {
  return write_json_text_atomically(link_or_target, [&] { return to_pretty_json(value); });
}

Status write_json_text_atomically(const fs::path& link_or_target, const std::function<std::string()>& pretty) {
  // A dotfile manager may keep the file elsewhere and link it here: the new content goes
  // beside the link's final target and is renamed there, so the link stays a link.
  const fs::path target = final_target(link_or_target);
  auto named = [&](const AppError& e) { return fail(e.about(path_text(target))); };
  std::error_code ec;
  const fs::path parent = target.parent_path();
  if (!parent.empty()) {
    if (auto st = platform::create_private_directories(parent); !st) return named(st.error());
  }
  std::string bytes;
  try {
    bytes = pretty();
  } catch (const json::exception& e) {
    return fail(AppError::serialization(json_error_text(e)));
  }
  // Unique per writer: two processes saving at once must not write into one temp file.
  fs::path temp = target;
  temp += "." + unique_suffix() + ".tmp";
  // Flushed before the rename, and the folder after it: otherwise a power cut soon after
  // a save can leave an empty or missing file where the previous, complete one used to be.
  // Owner-only: the lists name every profile and where its credentials live.
  if (auto st = platform::write_private_file(temp, bytes, true); !st) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return named(st.error());
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(AppError::io(path_text(target) + ": " + os_error_text(ec.value())));
  }
  // Once renamed, the new content is what every reader sees: the change is made, and a
  // caller that took it for a failure would undo the rest of it (remove the folder the new
  // list names, say). The flush failing is only reported.
  if (auto st = platform::sync_path(parent.empty() ? fs::path(".") : parent); !st)
    log_line("saved " + path_text(target) + " but could not flush its folder to disk: " + st.error().message());
  return {};
}

Result<platform::FileLock> lock_owned_file(const fs::path& file) { return platform::lock_file_exclusive(owned_lock_path(file)); }

}  // namespace velmora
