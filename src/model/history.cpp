/*
 * Turns history entries into JSON and keeps the bounded log, which stores them oldest first and
 * hands out a reversed copy.
 */
#include "base/json.h"
#include "model/history.h"

#include <array>

namespace velmora {

namespace {
// Indexed by the enum's numeric value, so the order must match HistoryKind and a new kind needs
// its name at the same position.
constexpr std::array<std::string_view, 12> kHistoryWire{"created",        "renamed",     "colorchanged", "deleted",
                                                        "launched",       "stopped",     "loginreset",   "wrappergenerated",
                                                        "officialopened", "cachepurged", "error",        "loginrestored"};
}  // namespace

std::string_view wire_name(HistoryKind k) { return kHistoryWire[static_cast<std::size_t>(k)]; }

json history_entry_to_json(const HistoryEntry& e) {
  json j = json::object();
  j["at"] = format_rfc3339(e.at);
  j["kind"] = wire_name(e.kind);
  j["profileName"] = e.profile_name ? json(*e.profile_name) : json(nullptr);
  j["message"] = e.message;
  // "profileName" is present even when null, but "event" and "parts" appear only together.
  if (!e.event.empty()) {
    j["event"] = e.event;
    j["parts"] = e.parts;
  }
  return j;
}

void HistoryLog::push(HistoryEntry e) {
  if (entries_.size() >= HISTORY_CAPACITY) entries_.pop_front();
  entries_.push_back(std::move(e));
}

std::vector<HistoryEntry> HistoryLog::newest_first() const { return {entries_.rbegin(), entries_.rend()}; }

}  // namespace velmora
