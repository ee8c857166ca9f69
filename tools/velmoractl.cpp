// velmoractl: runs Velmora's commands against the real back-end, for scripts, debugging
// and black-box tests.
//
//   velmoractl CMD [JSON-ARGS]   one command; the reply as compact JSON on stdout (exit 0)
//                                or the error text as a JSON string (exit 1)
//   velmoractl                   one {"cmd": ..., "args": {...}} per line on stdin, each
//                                answered by one line {"ok": VALUE} or {"err": "TEXT"}
//   velmoractl run PROFILE [-- ARGS...]
//                                the profile's application in this terminal and folder;
//                                a console tool replaces velmoractl, so its exit status is
//                                ours; a name that matches none or several exits 2
//   velmoractl completion bash|zsh|fish
//                                a completion script for the shell
//
// Events are written to stderr as "event NAME PAYLOAD"; diagnostics go to stderr too.
#include <algorithm>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/run_profile.h"
#include "base/json.h"
#include "app/shell_port.h"
#include "app/startup.h"
#include "app/completion.h"
#include "store/persistence.h"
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
    "       velmoractl run PROFILE [-- ARGS...]\n"
    "       velmoractl completion bash|zsh|fish\n"
    "       velmoractl --help\n"
    "  with no arguments, reads one {\"cmd\": ..., \"args\": {...}} per line from standard input\n"
    "  PROFILE: a name (any kind), KIND/NAME, a unique prefix of a name, or an id\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

// `run --names`: one line per profile for the completion scripts: its name, or KIND/NAME
// where profiles of several kinds share the name.
int print_profile_names(velmora::AppCtx& ctx) {
  auto store = velmora::lock_recovering(ctx.profile_store);
  (void)velmora::reload_profiles(*store);
  for (const auto& p : store->profiles) {
    const auto shared = std::count_if(store->profiles.begin(), store->profiles.end(),
                                      [&](const velmora::Profile& o) { return velmora::names_clash(o.name, p.name); });
    if (shared > 1) std::cout << velmora::wire_name(p.app_kind) << '/';
    std::cout << p.name << '\n';
  }
  std::cout << std::flush;
  return 0;
}

int run_main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string target = argv[2];
  std::vector<std::string> args;
  if (argc > 3) {
    if (std::string(argv[3]) != "--") return usage();
    args.assign(argv + 4, argv + argc);
  }
  auto ctx = velmora::start_backend_or_exit();
  if (target == "--names") return print_profile_names(*ctx);
  auto profile = velmora::resolve_profile_text(*ctx, target);
  if (!profile) {
    std::cerr << "velmoractl: " << profile.error().message() << std::endl;
    return 2;
  }
  velmora::WorkerPool pool(1);
  CtlShell shell(pool);
  auto plan = velmora::run_profile(*ctx, shell, profile->id, args);
  if (!plan) {
    std::cerr << "velmoractl: " << plan.error().message() << std::endl;
    return 1;
  }
  if (!*plan) return 0;  // a desktop application, started detached
  std::cout << std::flush;
  auto st = velmora::exec_plan(**plan);
  std::cerr << "velmoractl: could not start " << (*plan)->program.string() << ": " << st.error().message() << std::endl;
  return 127;
}

int completion_main(int argc, char** argv) {
  if (argc != 3) return usage();
  std::vector<std::string> names{"run", "completion"};
  for (const auto& entry : velmora::command_table()) names.emplace_back(entry.name);
  auto script = velmora::completion_script(argv[2], names);
  if (!script) {
    std::cerr << "velmoractl: no completion for \"" << argv[2] << "\"; choose bash, zsh or fish" << std::endl;
    return 2;
  }
  std::cout << *script;
  return 0;
}

int help() {
  std::cout << kUsage << "\n" << velmora::command_help_text();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return help();
  if (argc >= 2 && std::string(argv[1]) == "run") return run_main(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "completion") return completion_main(argc, argv);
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
