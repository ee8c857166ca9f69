/*
 * Looks up application kinds by text and builds their folder paths, taking the details from
 * kKinds.
 */
#include "model/kinds.h"

#include "model/json_reader.h"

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

fs::path official_data_dir(AppKind k, const fs::path& home, const fs::path& roaming) {
  const KindFacts& f = facts(k);
  return (f.official_base == UserFolder::Home ? home : roaming) / std::string(f.official_folder);
}

}  // namespace velmora
