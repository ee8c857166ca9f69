#pragma once
// One Velmora per user session, through its name on the session bus ("io.velmora.Velmora").
#include <functional>
#include <string>

namespace velmora::shell {

enum class InstanceRole {
  First,      // this process holds the name (or there is no session bus: no uniqueness)
  Forwarded,  // another process holds it and was asked to show its window: exit 0
};

// Claims the name before the back-end starts. When another Velmora holds it, asks that one
// to show its window (unless `hidden`, which only ever means "be running") and returns
// Forwarded. Without a session bus the program runs anyway.
[[nodiscard]] InstanceRole claim_single_instance(bool hidden);

// What a later start asks of this one, with the activation token its launcher gave it
// (empty when none); runs on the main loop. Requests that came in before this is set are
// kept and delivered then.
void on_show_requested(std::function<void(const std::string& activation_token)> show);

}  // namespace velmora::shell
