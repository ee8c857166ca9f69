#pragma once
// Routes named commands to their handlers, decodes arguments, runs inline or pooled,
// and answers every recognised request exactly once.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

namespace velmora {

struct AppCtx;
class ShellPort;
class WorkerPool;
struct CommandEntry;

struct Reply {
  Reply() = default;
  Reply(bool is_ok, json result, std::string text) : ok(is_ok), value(std::move(result)), error(std::move(text)) {}

  bool ok = true;
  json value;                   // result when ok
  std::string error;            // message text when !ok
  std::string code;             // the failure's stable code when it has one (AppError::code)
  json params = json::array();  // the values its text inserts
};

struct CommandRequest {
  std::string name;
  json args = json::object();
  std::function<void(Reply)> respond;  // called exactly once, from any thread
};

struct DispatchEnv {
  AppCtx& ctx;
  ShellPort& shell;
  WorkerPool& pool;
};

// False for an unknown name: the request is untouched and the caller answers
// "Command {} not found". True: the request has been or will be answered.
bool dispatch_command(DispatchEnv env, CommandRequest request);
// Runs one entry on the calling thread and answers the request exactly once (exposed so
// tests can run entries of their own).
void run_command(const DispatchEnv& env, const CommandEntry& entry, CommandRequest& request);

// One request as the bridge sends it, waited for: an unknown name gets the not-found text,
// as the shell would answer it; a second answer, which the dispatcher never gives, is ignored.
[[nodiscard]] Reply dispatch_and_wait(DispatchEnv env, std::string name, json args = json::object());

}  // namespace velmora
