/*
 * Cleans a typed profile name and tells whether another profile of the same kind already holds it;
 * the clash test compares the text it is given, so it expects a normalized name.
 */
#include "store/profile_names.h"

#include "base/utf8.h"

namespace velmora {

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool name_taken(const ProfileStore& store, AppKind kind, std::string_view name, const Uuid* except) {
  for (const auto& p : store.profiles) {
    if (except && p.id == *except) continue;
    if (p.app_kind == kind && names_clash(p.name, name)) return true;
  }
  return false;
}

Result<std::string> normalize_profile_name(std::string_view raw) {
  const std::string text = lossy_utf8(raw);
  const std::string_view trimmed = trim_unicode(text);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    const CodePoint cp = decode_utf8_at(trimmed, i);
    if (!is_control(cp.value)) out.append(trimmed.substr(i, cp.size));
    // Stepping by the decoded size keeps or drops a multi-byte character whole.
    i += cp.size;
  }
  if (out.empty()) return fail(AppError::empty_name());
  return out;
}

}  // namespace velmora
