#pragma once
// One request through the dispatcher, waited for, as the bridge would send it.
#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "app/dispatcher.h"

namespace velmora::testing {

// Waits for the reply; an unknown name gets the shell's not-found text, as the bridge
// would answer it. A second reply is ignored here (tests that count replies do so).
inline Reply call_command(DispatchEnv env, const std::string& name, json args = json::object()) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  auto replies = std::make_shared<std::atomic<int>>(0);
  CommandRequest request{name, std::move(args), [promise, replies](Reply r) {
                           if (replies->fetch_add(1) == 0) promise->set_value(std::move(r));
                         }};
  if (!dispatch_command(env, std::move(request))) return {false, nullptr, command_not_found_text(name)};
  return future.get();
}

}  // namespace velmora::testing
