/*
 * Turns a profile's figures into JSON, a one-line summary and short token counts. Codex windows go
 * through window_now with the caller's `now` before they are read, so one `now` passed throughout
 * keeps the results consistent with each other. binding_window picks the Codex window that counts;
 * at_limit, room_percent and usage_summary build on that choice, and the JSON takes its two
 * closing members from at_limit and room_percent. Claude figures carry no percentage here, so they
 * contribute token totals and a limit note instead.
 */
#include "usage/usage_report.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/json.h"
#include "model/timestamps.h"
#include "platform/env.h"

namespace velmora::usage {
namespace {

json time_json(const std::optional<std::int64_t>& t) {
  // An absent time becomes null, so the key is still present in the object.
  if (!t) return nullptr;
  return format_rfc3339(Timestamp(std::chrono::seconds(*t)));
}

json window_json(const std::optional<LimitWindow>& w, std::int64_t now) {
  if (!w) return nullptr;
  // The figures come from the window as it stands at `now`, not straight from the stored snapshot.
  const auto n = window_now(*w, now);
  json j = json::object();
  j["usedPercent"] = n.used_percent;
  j["windowMinutes"] = n.window_minutes ? json(*n.window_minutes) : json(nullptr);
  j["resetsAt"] = time_json(n.resets_at);
  j["reset"] = n.reset;
  return j;
}

json tokens_json(const TokenCounts& t) {
  json j = json::object();
  j["input"] = t.input;
  j["output"] = t.output;
  j["cacheCreation"] = t.cache_creation;
  j["cacheRead"] = t.cache_read;
  j["total"] = t.total();
  return j;
}

// The change comes at exactly 24 hours: 86399 seconds ahead shows the clock time alone, 86400 adds
// the weekday and date. A time already past gives a negative difference and the short form.
std::string clock_text(std::int64_t t, std::int64_t now) {
  const auto tp = std::chrono::system_clock::time_point(std::chrono::seconds(t));
  // Beyond a day the date matters more than the minute.
  return platform::local_time_text(tp, t - now >= 24 * 3600 ? "%a %d %b %H:%M" : "%H:%M");
}

}  // namespace

std::optional<BindingWindow> binding_window(const LimitSnapshot& s, std::int64_t now) {
  std::optional<BindingWindow> out;
  if (s.primary) out = BindingWindow{window_now(*s.primary, now), false};
  if (s.secondary) {
    const auto weekly = window_now(*s.secondary, now);
    // The strict comparison keeps the primary window at 40 against 40 and moves to the secondary
    // at 40 against 41. With no primary, the secondary is taken whatever its figure.
    if (!out || weekly.used_percent > out->window.used_percent) out = BindingWindow{weekly, true};
  }
  return out;
}

bool at_limit(const ProfileUsage& u, std::int64_t now) {
  // The note's presence alone decides; its reset time is not compared with `now`, so whoever fills
  // the figures has to drop a note that has run out.
  if (u.claude && u.claude->limit) return true;
  if (u.codex) {
    const auto b = binding_window(*u.codex, now);
    // A snapshot with neither window cannot be at its limit.
    return b && b->window.used_percent >= 100.0;
  }
  return false;
}

std::optional<double> room_percent(const ProfileUsage& u, std::int64_t now) {
  // Asked first so that a figure above 100 gives 0 and not a negative room: 62 leaves 38, 120
  // leaves 0. It also gives a limited Claude profile its 0.
  if (at_limit(u, now)) return 0.0;
  if (u.codex) {
    if (const auto b = binding_window(*u.codex, now)) return 100.0 - b->window.used_percent;
  }
  return std::nullopt;
}

json usage_to_json(const ProfileUsage& u, std::int64_t now) {
  json j = json::object();
  append_usage_json(j, u, now);
  return j;
}

void append_usage_json(json& j, const ProfileUsage& u, std::int64_t now) {
  j["account"] = account_to_json(u.account);
  if (u.claude) {
    const auto& c = *u.claude;
    json cj = json::object();
    cj["window"] = tokens_json(c.window);
    cj["windowStartsAt"] = time_json(c.window_start);
    cj["windowEndsAt"] = time_json(c.window_end);
    cj["week"] = tokens_json(c.week);
    cj["limitReached"] = c.limit.has_value();
    cj["limitResetsAt"] = c.limit ? time_json(c.limit->resets_at) : json(nullptr);
    // An empty text is written as null, the same as no limit at all.
    cj["limitResetsText"] = c.limit && !c.limit->resets_text.empty() ? json(c.limit->resets_text) : json(nullptr);
    cj["lastActivityAt"] = time_json(c.last_activity);
    j["claude"] = std::move(cj);
  } else {
    j["claude"] = nullptr;
  }
  if (u.codex) {
    json xj = json::object();
    xj["snapshotAt"] = time_json(u.codex->at);
    xj["primary"] = window_json(u.codex->primary, now);
    xj["secondary"] = window_json(u.codex->secondary, now);
    j["codex"] = std::move(xj);
  } else {
    j["codex"] = nullptr;
  }
  j["atLimit"] = at_limit(u, now);
  const auto room = room_percent(u, now);
  j["roomPercent"] = room ? json(*room) : json(nullptr);
}

std::string compact_count(std::uint64_t n) {
  char text[32];
  // Tenths are kept from 1,000 to below 10,000 and dropped from there to a million: 1,540 gives
  // "1.5k" and 15,400 gives "15k".
  if (n >= 1'000'000) {
    std::snprintf(text, sizeof text, "%.1fM", static_cast<double>(n) / 1e6);
  } else if (n >= 10'000) {
    std::snprintf(text, sizeof text, "%.0fk", static_cast<double>(n) / 1e3);
  } else if (n >= 1'000) {
    std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(n) / 1e3);
  } else {
    // The type behind uint64_t differs between platforms, and %llu needs exactly unsigned long
    // long.
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  }
  return text;
}

std::string usage_summary(const ProfileUsage& u, std::int64_t now) {
  // Claude figures take precedence: when they are present, the Codex snapshot is not looked at.
  if (u.claude) {
    const auto& c = *u.claude;
    if (c.limit) {
      std::string s = "limit reached";
      // An exact time is preferred to the note's own wording; with neither, the text stays "limit
      // reached".
      if (c.limit->resets_at)
        s += " \u00B7 resets " + clock_text(*c.limit->resets_at, now);
      else if (!c.limit->resets_text.empty())
        s += " \u00B7 resets " + c.limit->resets_text;
      return s;
    }
    if (c.window_end) return compact_count(c.window.total()) + " tokens \u00B7 until " + clock_text(*c.window_end, now);
    return {};
  }
  if (u.codex) {
    const auto b = binding_window(*u.codex, now);
    if (!b) return {};
    // Rounded for display only, with halves going up: 61.5 shows as "62 %".
    std::string s = std::to_string(static_cast<int>(std::lround(b->window.used_percent))) + " %";
    if (b->weekly) s += " this week";
    if (b->window.reset)
      s += " \u00B7 reset";
    else if (b->window.resets_at)
      s += " \u00B7 resets " + clock_text(*b->window.resets_at, now);
    return s;
  }
  return {};
}

}  // namespace velmora::usage
