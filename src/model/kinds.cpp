#include "model/kinds.h"

#include "model/json_reader.h"
#include "model/text_path.h"

namespace velmora {

std::optional<AppKind> parse_app_kind(std::string_view text) {
  // A kind without an alias cannot match on it, as an empty optional is unequal to every string,
  // even an empty one.
  for (AppKind k : kAllKinds)
    if (text == facts(k).wire || text == facts(k).alias) return k;
  return std::nullopt;
}

std::string app_kind_unknown_variant(std::string_view text) {
  std::vector<std::string_view> names;
  for (AppKind k : kAllKinds) {
    names.push_back(facts(k).wire);
    if (facts(k).alias) names.push_back(*facts(k).alias);
  }
  return unknown_variant(text, names);
}

std::optional<fs::path> home_path(AppKind k, const fs::path& data_dir) {
  const auto& sub = facts(k).home_subfolder;
  // Claude desktop has no subfolder, so there is no home path to give.
  if (!sub) return std::nullopt;
  return data_dir / std::string(*sub);
}

std::optional<fs::path> console_path(AppKind k, const fs::path& data_dir) {
  const KindFacts& f = facts(k);
  auto home = home_path(k, data_dir);
  if (!home || !f.console_var || !f.console_subfolder) return std::nullopt;
  return *home / std::string(*f.console_subfolder);
}

std::vector<std::pair<std::string, std::string>> profile_variables(AppKind k, const fs::path& data_dir) {
  std::vector<std::pair<std::string, std::string>> out;
  const KindFacts& f = facts(k);
  auto home = home_path(k, data_dir);
  if (!f.isolation_var || !home) return out;
  out.emplace_back(std::string(*f.isolation_var), path_text(*home));
  if (auto console = console_path(k, data_dir)) out.emplace_back(std::string(*f.console_var), path_text(*console));
  return out;
}

fs::path official_data_dir(AppKind k, const fs::path& home, const fs::path& roaming) {
  const KindFacts& f = facts(k);
  return (f.official_base == UserFolder::Home ? home : roaming) / std::string(f.official_folder);
}

}  // namespace velmora
