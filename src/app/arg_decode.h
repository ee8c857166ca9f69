#pragma once
// Decoding of command arguments from JSON. Each decoder yields the value or the reader's
// reason text ("invalid type: integer `5`, expected a string", "unknown variant `x`,
// expected ...", "UUID parsing failed: ..."); the command layer wraps the reason in its
// invalid-args text.
#include <string>
#include <string_view>
#include <vector>

#include "app/profile_ops.h"
#include "model/json_reader.h"

namespace velmora::decode {

[[nodiscard]] Result<std::string> string(const json& v);
[[nodiscard]] Result<bool> boolean(const json& v);
[[nodiscard]] Result<Uuid> uuid(const json& v);
[[nodiscard]] Result<std::vector<Uuid>> uuid_list(const json& v);
[[nodiscard]] Result<AppKind> app_kind(const json& v);
[[nodiscard]] Result<ProfileColor> color(const json& v);
[[nodiscard]] Result<CreateProfileArgs> create_profile_args(const json& v);
// The object create_profile_args reads, as help and docs/bridge.md show it.
inline constexpr std::string_view kCreateProfileFields = "{appKind, name, color, importDefaultData}";
[[nodiscard]] Result<Preferences> preferences(const json& v);

// "command {cmd} missing required key {key}"
[[nodiscard]] std::string missing_key(std::string_view command, std::string_view key);

}  // namespace velmora::decode
