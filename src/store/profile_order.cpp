#include "store/profile_order.h"

#include <cstdint>
#include <unordered_map>

namespace velmora {

std::vector<Profile> reordered(const std::vector<Profile>& profiles, AppKind kind, const std::vector<Uuid>& ordered_ids) {
  // One pass to index the kind's profiles by id, one over the given ids: linear in both, so
  // a list of tens of thousands reorders at once.
  struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept {
      std::uint64_t h = 1469598103934665603ULL;
      for (auto b : id.bytes) h = (h ^ b) * 1099511628211ULL;
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<Uuid, std::size_t, UuidHash> index;
  index.reserve(profiles.size());
  for (std::size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].app_kind == kind) index.emplace(profiles[i].id, i);  // the first of a repeated id wins
  std::vector<Profile> out;
  out.reserve(profiles.size());
  std::vector<bool> taken(profiles.size(), false);
  for (const auto& id : ordered_ids) {
    auto it = index.find(id);
    if (it == index.end() || taken[it->second]) continue;
    taken[it->second] = true;
    out.push_back(profiles[it->second]);
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (!taken[i] && profiles[i].app_kind == kind) {
      taken[i] = true;
      out.push_back(profiles[i]);
    }
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (!taken[i]) out.push_back(profiles[i]);
  }
  return out;
}

}  // namespace velmora
