/*
 * Thins progress reports by remembering when the last event went out.
 */
#include "app/import_progress.h"

#include <utility>

#include "app/shell_port.h"
#include "base/json.h"

namespace velmora {

ImportProgressEvents::ImportProgressEvents(ShellPort& shell, Clock clock) : shell_(shell), clock_(std::move(clock)) {}

void ImportProgressEvents::report(std::uint64_t copied, std::uint64_t total) {
  const auto now = clock_();
  // Reports at 0, 40 and 100 ms send the first and third; a skipped one is dropped, not queued.
  if (last_sent_ && now - *last_sent_ < kInterval) return;
  last_sent_ = now;
  json payload = json::object();
  payload["copied"] = copied;
  payload["total"] = total;
  shell_.emit_event("profile-import-progress", payload);
}

}  // namespace velmora
