/*
 * Finds the newest limit snapshot in the appended log lines. CodexLimits::refresh lets
 * parse_codex_line reduce each line to a snapshot or nothing, keeps the newest per Partial, and
 * then compares those with latest_. The stored figures are left as the log gave them; window_now
 * applies the passing of time when asked, so a reset shows without a new log line.
 */
#include "usage/codex_limits.h"

#include <chrono>
#include <cmath>

#include "model/timestamps.h"
#include "usage/json_cursor.h"

namespace velmora::usage {
namespace {

std::optional<LimitWindow> read_window(JsonCursor& c, std::int64_t line_at) {
  if (!c.enter_object()) {
    (void)c.skip_value();
    return std::nullopt;
  }
  LimitWindow w;
  bool has_percent = false;
  std::string_view key;
  while (c.next_key(key)) {
    if (key == "used_percent") {
      if (auto v = c.number_value(); v && std::isfinite(*v)) {
        // NaN must be gone before the clamp, which would pass it through. Out of range figures are
        // pulled in: 130 becomes 100, -5 becomes 0.
        w.used_percent = std::clamp(*v, 0.0, 100.0);
        has_percent = true;
      }
    } else if (key == "window_minutes") {
      if (auto v = c.number_value(); v && *v > 0) w.window_minutes = static_cast<std::int64_t>(*v);
    } else if (key == "resets_at") {
      // An absolute time wins in either key order: it overwrites here, while the relative one
      // below is taken just when none is set. A line at 1000 with 600 seconds left gives 1600.
      if (auto v = c.number_value(); v && *v > 0) w.resets_at = static_cast<std::int64_t>(*v);
    } else if (key == "resets_in_seconds") {
      // Older logs give the reset relative to the line's own time.
      if (auto v = c.number_value(); v && *v >= 0 && !w.resets_at) w.resets_at = line_at + static_cast<std::int64_t>(*v);
    } else if (!c.skip_value()) {
      return std::nullopt;
    }
  }
  // A window without a usable percentage is dropped, so a default 0 is not mistaken for a reported
  // one.
  if (c.failed() || !has_percent) return std::nullopt;
  return w;
}

}  // namespace

std::optional<LimitSnapshot> parse_codex_line(std::string_view line) {
  // A cheap filter that spares other lines the parse. A hit may come from any value, so the types
  // are checked again below.
  if (line.find("\"token_count\"") == std::string_view::npos) return std::nullopt;
  JsonCursor c(line);
  if (!c.enter_object()) return std::nullopt;
  std::string_view key, type, timestamp, limits;
  bool token_count = false;
  while (c.next_key(key)) {
    if (key == "type") {
      type = c.string_value().value_or("");
    } else if (key == "timestamp") {
      timestamp = c.string_value().value_or("");
    } else if (key == "payload") {
      if (!c.enter_object()) {
        if (!c.skip_value()) return std::nullopt;
        continue;
      }
      std::string_view pkey;
      while (c.next_key(pkey)) {
        if (pkey == "type")
          token_count = c.string_value().value_or("") == "token_count";
        else if (pkey == "rate_limits")
          limits = c.value_span().value_or("");
        else if (!c.skip_value())
          return std::nullopt;
      }
      if (c.failed()) return std::nullopt;
    } else if (!c.skip_value()) {
      return std::nullopt;
    }
  }
  if (c.failed() || type != "event_msg" || !token_count || limits.empty()) return std::nullopt;
  auto t = parse_rfc3339(timestamp);
  if (!t) return std::nullopt;
  LimitSnapshot snap;
  snap.at = std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
  // The limits were kept as a span until now because read_window needs the line's time, and the
  // timestamp may come after the payload.
  JsonCursor l(limits);
  if (!l.enter_object()) return std::nullopt;  // null: the server sent none this time
  while (l.next_key(key)) {
    if (key == "primary")
      snap.primary = read_window(l, snap.at);
    else if (key == "secondary")
      snap.secondary = read_window(l, snap.at);
    else if (!l.skip_value())
      return std::nullopt;
  }
  // One readable window is enough; the other stays unset.
  if (l.failed() || (!snap.primary && !snap.secondary)) return std::nullopt;
  return snap;
}

WindowNow window_now(const LimitWindow& w, std::int64_t now) {
  WindowNow out{w.used_percent, w.window_minutes, w.resets_at, false};
  // The reset moment itself counts as passed: 80 percent with a reset at 1600 reads 80 at 1599 and
  // 0 at 1600. resets_at is still handed back.
  if (w.resets_at && now >= *w.resets_at) {
    out.used_percent = 0;
    out.reset = true;
  }
  return out;
}

namespace {
struct Partial {
  std::optional<LimitSnapshot> latest;
};
}  // namespace

bool CodexLimits::refresh() {
  auto partials = read_changes<Partial>(logs_, [](std::string_view text, Partial& out) {
    for_each_line(text, [&](std::string_view line) {
      auto snap = parse_codex_line(line);
      if (snap && (!out.latest || snap->at >= out.latest->at)) out.latest = snap;
    });
  });
  bool changed = false;
  for (auto& p : partials) {
    // The partials come in no time order, so the times decide. At equal times a differing snapshot
    // replaces the old one, while an identical one, read again, is not reported as a change.
    if (p.latest && (!latest_ || p.latest->at >= latest_->at) && p.latest != latest_) {
      latest_ = p.latest;
      changed = true;
    }
  }
  return changed;
}

}  // namespace velmora::usage
