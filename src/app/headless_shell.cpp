/*
 * Passes events to an optional callback and background work to a pool or the calling thread.
 */
#include "app/headless_shell.h"

#include "base/worker_pool.h"

namespace velmora {

void HeadlessShell::emit_event(const std::string& name, const json& payload) {
  if (!on_event_) return;
  // Held during the callback, which therefore must not emit events itself.
  std::lock_guard lock(events_mu_);
  on_event_(name, payload);
}

void HeadlessShell::spawn_background(std::function<void()> work) {
  if (pool_ != nullptr) {
    pool_->submit(std::move(work));
  } else {
    work();
  }
}

}  // namespace velmora
