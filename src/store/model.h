#pragma once
// Vocabulary of the profile store: kinds, colours, profiles, ids, timestamps, roots.
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.h"
#include "lib/json.h"
#include "lib/text.h"

namespace velmora {

namespace fs = std::filesystem;

enum class AppKind : std::uint8_t { Claude = 0, ClaudeCli = 1, Codex = 2, CodexCli = 3 };
inline constexpr std::array<AppKind, 4> kAllKinds{AppKind::Claude, AppKind::ClaudeCli, AppKind::Codex, AppKind::CodexCli};

enum class Flavor : std::uint8_t { Desktop, Cli };

// Accepts the six spellings ("claude-desktop", "codex-desktop" as aliases); exact case.
[[nodiscard]] std::optional<AppKind> parse_app_kind(std::string_view text);
// The JSON reader's reason for a rejected kind: unknown variant `x`, expected one of ...
[[nodiscard]] std::string app_kind_unknown_variant(std::string_view text);
[[nodiscard]] std::string_view wire_name(AppKind k);
[[nodiscard]] Flavor flavor(AppKind k);
[[nodiscard]] inline bool is_cli(AppKind k) { return flavor(k) == Flavor::Cli; }
[[nodiscard]] std::string_view kind_folder(AppKind k);
[[nodiscard]] std::string_view kind_label(AppKind k);    // "Claude", "Claude CLI", ...
[[nodiscard]] std::string_view display_name(AppKind k);  // "Claude Desktop", "Claude Code (CLI)", ...
[[nodiscard]] inline std::size_t index_of(AppKind k) { return static_cast<std::size_t>(k); }

enum class ProfileColor : std::uint8_t { Orange, Blue, Green, Purple, Gray };
[[nodiscard]] std::optional<ProfileColor> parse_color(std::string_view text);
[[nodiscard]] std::string color_unknown_variant(std::string_view text);
[[nodiscard]] std::string_view wire_name(ProfileColor c);
[[nodiscard]] std::string_view capitalised_name(ProfileColor c);  // "Orange", ...

// 128-bit UUID; text form is lower-case hyphenated.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};
[[nodiscard]] Uuid new_profile_id();  // v4 from the OS's secure random source; throws std::system_error if it is unavailable
[[nodiscard]] Result<Uuid> try_new_profile_id();  // same, with the failure as an Io error
[[nodiscard]] std::optional<Uuid> parse_uuid(std::string_view text);  // accepts upper-case hex
[[nodiscard]] std::string to_string(const Uuid& id);
// Reason used by argument decoding for a malformed id.
inline constexpr std::string_view kUuidExpected = "a formatted UUID string";

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;
[[nodiscard]] Timestamp now_utc();
// RFC 3339, "Z" suffix, fraction of 0/3/6/9 digits by the sub-second value.
[[nodiscard]] std::string format_rfc3339(Timestamp t);
// Any RFC 3339 text (offsets converted to UTC); nullopt when malformed.
[[nodiscard]] std::optional<Timestamp> parse_rfc3339(std::string_view text);

struct Profile {
  Uuid id;
  AppKind app_kind = AppKind::Claude;
  std::string name;
  ProfileColor color = ProfileColor::Orange;
  std::string data_dir;
  std::optional<std::string> generated_app_path;
  Timestamp created_at{};
  std::optional<Timestamp> last_launched_at;
  bool running = false;  // transient; never persisted
};

// Eight members in file order; `with_running` appends isRunning (list_profiles only).
[[nodiscard]] json profile_to_json(const Profile& p, bool with_running = false);
// Reader rules: appKind defaults to claude, optional members default to null, extra keys
// ignored, missing required key -> Serialization error naming it.
[[nodiscard]] Result<Profile> profile_from_json(const json& j);

struct StorageRoots {
  fs::path app_support_root;  // roaming + "Velmora"
  fs::path profiles_root;     // + "Profiles"
  fs::path profiles_config;   // + "profiles.json"
  fs::path backups_root;      // + "Profile Backups"
  fs::path wrappers_root;     // platform rule (home-based)
};

struct ProfileStore {
  StorageRoots roots;
  std::array<fs::path, 4> official_data_dirs;  // indexed by AppKind
  std::vector<Profile> profiles;
};

// Pure: derives roots from the two user folders (Linux wrappers root follows the
// platform layer's rule, passed in so this stays testable).
[[nodiscard]] ProfileStore resolve_storage_roots(const fs::path& home, const fs::path& roaming, const fs::path& wrappers_root);

[[nodiscard]] std::optional<std::size_t> find_profile(const ProfileStore& store, const Uuid& id);
[[nodiscard]] bool names_clash(std::string_view a, std::string_view b);  // ASCII case folding only

// Path as page/file text: lossy UTF-8 (invalid sequences -> U+FFFD).
[[nodiscard]] std::string path_text(const fs::path& p);

// The JSON reader's reasons, worded alike wherever a value is decoded.
// "invalid type: integer `5`, expected a string"
[[nodiscard]] std::string json_invalid_type(const json& value, std::string_view expected);
// "invalid value: string \"abc\", expected a formatted UUID string"
[[nodiscard]] std::string json_invalid_value(std::string_view text, std::string_view expected);
// "missing field `id`"
[[nodiscard]] std::string json_missing_field(std::string_view key);
// A parse/serialise exception's text without the library's "[json.exception...] " tag, as valid UTF-8.
[[nodiscard]] std::string json_error_text(const std::exception& e);
// Typed readers used by the record decoders; the error is the reader's reason text above
// (the caller decides whether it becomes "serialization error: ..." or an "invalid args" text).
template <class T>
using Decoded = std::expected<T, std::string>;
[[nodiscard]] Decoded<AppKind> app_kind_from_json(const json& v);
[[nodiscard]] Decoded<ProfileColor> color_from_json(const json& v);
[[nodiscard]] Decoded<Uuid> uuid_from_json(const json& v);
[[nodiscard]] Decoded<std::string> string_from_json(const json& v);
[[nodiscard]] Decoded<bool> bool_from_json(const json& v);

}  // namespace velmora
