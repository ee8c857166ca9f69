// The parts of the environment reading that both systems share.
#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"
#include "platform/processes.h"

namespace velmora::platform {
// The first entry of that name wins. The view points into this record's `env`, so it must not
// outlive it.
std::optional<std::string_view> ProcessRecord::env_value(std::string_view name) const {
  for (const auto& [n, v] : env)
    if (n == name) return std::string_view(v);
  return std::nullopt;
}

// Compares the last path component without case or ".exe": "/opt/Tool.EXE" matches a listed
// "tool".
bool EnvironmentQuery::names_program(std::string_view path) const {
  const auto sep = path.find_last_of("/\\");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (name.size() > 4 && ascii_iequal(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  if (name.empty()) return false;
  return std::any_of(program_names.begin(), program_names.end(), [&](const std::string& n) { return ascii_iequal(n, name); });
}

// Reads NUL-separated NAME=value entries, keeping block order, and stops once every wanted
// variable is found.
EnvValues kept_variables(std::string_view block, const EnvironmentQuery& query) {
  EnvValues out;
  for (std::size_t start = 0; start < block.size() && out.size() < query.variables.size();) {
    auto end = block.find('\0', start);
    // The last entry may lack its NUL; `start` then passes the end and the loop stops.
    if (end == std::string_view::npos) end = block.size();
    const std::string_view entry = block.substr(start, end - start);
    start = end + 1;
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view name = entry.substr(0, eq);
    if (std::find(query.variables.begin(), query.variables.end(), name) == query.variables.end()) continue;
    // The first of repeated names is kept, and duplicates cannot use up the count that ends the
    // loop.
    if (std::any_of(out.begin(), out.end(), [&](const auto& kv) { return kv.first == name; })) continue;
    // Splits at the first '=' only, so "A=b=c" keeps "b=c".
    out.emplace_back(std::string(name), lossy_utf8(entry.substr(eq + 1)));
  }
  return out;
}

}  // namespace velmora::platform
