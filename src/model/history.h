#pragma once
// The in-memory history of what Velmora did (never written to disk).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "model/timestamps.h"

namespace velmora {

enum class HistoryKind : std::uint8_t {
  Created,
  Renamed,
  ColorChanged,
  Deleted,
  Launched,
  Stopped,
  LoginReset,
  WrapperGenerated,
  OfficialOpened,
  CachePurged,
  Error,
  LoginRestored  // after Error so the earlier indices stay as they were
};
[[nodiscard]] std::string_view wire_name(HistoryKind k);

struct HistoryEntry {
  Timestamp at;
  HistoryKind kind;
  std::optional<std::string> profile_name;
  std::string message;  // English, as it always read
  // What happened ("launched-wrapper", "stopped", ...) and the values the message names, in
  // order, so that the page words the entry in its own language; empty for an entry without.
  std::string event = {};
  std::vector<std::string> parts = {};
};
[[nodiscard]] json history_entry_to_json(const HistoryEntry& e);

inline constexpr std::size_t HISTORY_CAPACITY = 200;

// Bounded log: the oldest entry gives way at capacity.
class HistoryLog {
 public:
  void push(HistoryEntry e);
  [[nodiscard]] std::vector<HistoryEntry> newest_first() const;
  void clear() { entries_.clear(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  std::deque<HistoryEntry> entries_;
};

}  // namespace velmora
