#pragma once
// The rules of the profile list that need no context: names, import, order, launcher
// removal. The operations in app/ apply them under the store lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/storage.h"

namespace velmora {

// Lossy UTF-8, Unicode trim, control characters dropped; EmptyName when nothing is left.
[[nodiscard]] Result<std::string> normalize_profile_name(std::string_view raw);
// Another profile of `kind` (other than `except`) already has the name, ASCII case folded.
[[nodiscard]] bool name_taken(const ProfileStore& store, AppKind kind, std::string_view name, const Uuid* except);

// Import skip rules, exposed for tests.
[[nodiscard]] bool import_skips(const fs::path& relative);
// Bytes copied so far against the total the import will copy.
using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;
// The size of the regular files an import of `source` copies (same skip rules).
[[nodiscard]] Result<std::uint64_t> import_size(const fs::path& source);
// Copies the official data folder into a new profile's folder, skipping caches, locks and
// links; sockets, pipes and devices are left out. With `progress`, the total is measured
// first and reported as (0, total); then after every chunk copied, and (total, total) last.
// `cancel`, when set, is checked between files and after every chunk: the copy then stops
// with kImportCancelled (what was copied stays for the caller to remove).
inline constexpr std::string_view kImportCancelled = "import cancelled";
[[nodiscard]] Status copy_default_data(const fs::path& source, const fs::path& target, const CopyProgress& progress = {},
                                       const std::atomic<bool>* cancel = nullptr);

// Pure ordering rule of reorder_profiles: the given ids first (of `kind` only), the rest of
// `kind` after them, other kinds last, each in their previous order.
[[nodiscard]] std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids);

// Removes a profile's launcher, best effort: `text` (from profiles.json, so any text) must
// name a regular file (not a link) with the platform's shortcut extension directly in the
// launcher folder of `kind`; the script of the same name beside it goes too. Anything else
// is left alone with one "[velmora] " line on standard error.
void remove_launcher(const std::string& text, const fs::path& wrappers_root, AppKind kind);

}  // namespace velmora
