// velmoractl: runs Velmora's commands against the real back-end, for scripts, debugging
// and black-box tests.
//
//   velmoractl CMD [JSON-ARGS]   one command; the reply as compact JSON on stdout (exit 0)
//                                or the error text as a JSON string (exit 1)
//   velmoractl                   one {"cmd": ..., "args": {...}} per line on stdin, each
//                                answered by one line {"ok": VALUE} or {"err": "TEXT"}
//
// Events are written to stderr as "event NAME PAYLOAD"; diagnostics go to stderr too.
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "base/json.h"
#include "app/shell_port.h"
#include "app/startup.h"
#include "base/worker_pool.h"

namespace {

using velmora::json;

std::string compact(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// Stands in for the desktop shell: events are printed, the tray and the shortcuts do not
// exist here, background work goes to the same pool as the pooled commands.
class CtlShell final : public velmora::ShellPort {
 public:
  explicit CtlShell(velmora::WorkerPool& pool) : pool_(pool) {}
  void emit_event(const std::string& name, const json& payload) override {
    std::lock_guard lock(mu_);
    std::cerr << "event " << name << ' ' << compact(payload) << std::endl;
  }
  void refresh_tray_menu() override {}
  void apply_global_shortcuts(bool) override {}
  void show_main_window() override {}
  void spawn_background(std::function<void()> work) override { pool_.submit(std::move(work)); }

 private:
  velmora::WorkerPool& pool_;
  std::mutex mu_;
};

velmora::Reply run(velmora::DispatchEnv env, std::string name, json args) {
  auto promise = std::make_shared<std::promise<velmora::Reply>>();
  auto future = promise->get_future();
  velmora::CommandRequest request{name, std::move(args), [promise](velmora::Reply r) { promise->set_value(std::move(r)); }};
  if (!velmora::dispatch_command(env, std::move(request))) return {false, nullptr, velmora::command_not_found_text(name)};
  return future.get();
}

struct Request {
  std::string name;
  json args = json::object();
};

// Parses one request line; on failure returns the error text.
std::variant<Request, std::string> parse_request(const std::string& line) {
  json j = json::parse(line, nullptr, false);
  if (j.is_discarded()) return std::string("invalid request: not valid JSON");
  if (!j.is_object()) return std::string("invalid request: expected an object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) return std::string("invalid request: missing string `cmd`");
  Request r{cmd->get<std::string>()};
  if (auto args = j.find("args"); args != j.end() && !args->is_null()) {
    if (!args->is_object()) return std::string("invalid request: `args` must be an object");
    r.args = *args;
  }
  return r;
}

constexpr const char* kUsage =
    "usage: velmoractl [COMMAND [JSON-ARGS]]\n"
    "  with no arguments, reads one {\"cmd\": ..., \"args\": {...}} per line from standard input\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

int help() {
  std::cout << kUsage << "  --help: this text\n\n" << velmora::command_help_text();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return help();
  if (argc > 3) return usage();

  std::optional<Request> single;
  if (argc >= 2) {
    single = Request{argv[1]};
    if (argc == 3) {
      json args = json::parse(argv[2], nullptr, false);
      if (args.is_discarded() || !args.is_object()) {
        std::cout << compact(json(std::string("invalid request: JSON-ARGS must be a JSON object"))) << std::endl;
        return 1;
      }
      single->args = std::move(args);
    }
  }

  auto ctx = velmora::start_backend_or_exit();
  velmora::WorkerPool pool(4);
  CtlShell shell(pool);
  velmora::DispatchEnv env{*ctx, shell, pool};

  int status = 0;
  if (single) {
    auto reply = run(env, single->name, std::move(single->args));
    std::cout << compact(reply.ok ? reply.value : json(reply.error)) << std::endl;
    status = reply.ok ? 0 : 1;
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      json out = json::object();
      auto parsed = parse_request(line);
      if (auto* err = std::get_if<std::string>(&parsed)) {
        out["err"] = *err;
      } else {
        auto& req = std::get<Request>(parsed);
        auto reply = run(env, req.name, std::move(req.args));
        if (reply.ok)
          out["ok"] = std::move(reply.value);
        else
          out["err"] = reply.error;
      }
      std::cout << compact(out) << std::endl;
    }
  }
  // Background work (a purge after a stop) finishes before the process ends.
  pool.wait_idle();
  return status;
}
