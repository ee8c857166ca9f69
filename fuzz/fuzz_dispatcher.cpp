// The dispatcher as the page and velmoractl reach it: a command name and argument bytes.
// Input: the name up to the first newline, then the arguments (JSON; anything else is
// passed as a JSON string). The string "@id" anywhere in the arguments stands for the id of
// the first profile, so the fuzzer reaches past the id check. Every known command must
// answer exactly once, with a value or an error text. It runs on a private home with an
// empty PATH; the commands that would start programs or the desktop (launches, the CLI
// installer, the file manager, the browser) run their argument decoding only.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "app/app_ctx.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/headless_shell.h"
#include "base/worker_pool.h"
#include "fuzz_support.h"
#include "model/storage.h"
#include "platform/env.h"
#include "store/profiles_file.h"
#include "store/store_setup.h"

using namespace velmora;

namespace {

Result<json> decode_kind(CommandCall& c) {
  if (auto k = c.arg<AppKind>("kind"); !k) return fail(k.error());
  return json(nullptr);
}
Result<json> decode_id(CommandCall& c) {
  if (auto id = c.arg<Uuid>("id"); !id) return fail(id.error());
  return json(nullptr);
}
Result<json> decode_path(CommandCall& c) {
  if (auto t = c.arg<std::string>("path"); !t) return fail(t.error());
  return json(nullptr);
}
Result<json> decode_url(CommandCall& c) {
  if (auto t = c.arg<std::string>("url"); !t) return fail(t.error());
  return json(nullptr);
}

// Commands that start programs or the desktop: their rows with a handler that decodes only.
const CommandEntry kDecodeOnly[] = {
    {"install_cli", RunsOn::Inline, "", &decode_kind},  {"launch_official", RunsOn::Inline, "", &decode_kind},
    {"launch_profile", RunsOn::Inline, "", &decode_id}, {"restart_profile", RunsOn::Inline, "", &decode_id},
    {"reveal_path", RunsOn::Inline, "", &decode_path},  {"open_external", RunsOn::Inline, "", &decode_url},
};

struct World {
  fs::path root;
  std::unique_ptr<AppCtx> ctx;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<HeadlessShell> shell;
};

World* world = nullptr;

void substitute_ids(json& j, const std::string& id) {
  if (j.is_string() && j.get_ref<const std::string&>() == "@id") {
    j = id;
  } else if (j.is_structured()) {
    for (auto& v : j) substitute_ids(v, id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world = new World;
  world->root = fuzz::private_dir("dispatcher");
  fs::create_directories(world->root / "home");
  fs::create_directories(world->root / "empty-path");
  platform::set_env_var("HOME", (world->root / "home").string());
  platform::set_env_var("PATH", (world->root / "empty-path").string());
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "BROWSER"})
    platform::set_env_var(name, std::nullopt);
  const fs::path home = world->root / "home";
  ProfileStore store = resolve_storage_roots(home, home / ".config", home / ".local/share/applications/velmora");
  if (!initialize_store(store)) fuzz::fail("the store could not be set up");
  const fs::path prefs = store.roots.app_support_root / "preferences.json";
  world->ctx = std::make_unique<AppCtx>(prefs, Preferences{}, std::move(store));
  world->pool = std::make_unique<WorkerPool>(2);
  // Each event's payload is written out, as the shell would send it to the page.
  world->shell = std::make_unique<HeadlessShell>(world->pool.get(), [](const std::string&, const json& payload) {
    (void)payload.dump(-1, ' ', false, json::error_handler_t::replace);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  const std::string name(input.substr(0, cut));
  const std::string_view arg_bytes = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  json args = arg_bytes.empty() ? json::object() : json::parse(arg_bytes, nullptr, false);
  if (args.is_discarded()) args = std::string(arg_bytes);

  std::string first_id = "00000000-0000-0000-0000-000000000000";
  {
    auto store = lock_recovering(world->ctx->profile_store);
    // The list stays small so that one slow input never comes from what earlier ones made.
    if (store->profiles.size() > 40) {
      store->profiles.clear();
      (void)save_profiles(*store);
    }
    if (!store->profiles.empty()) first_id = to_string(store->profiles.front().id);
  }
  substitute_ids(args, first_id);

  auto promise = std::make_shared<std::promise<Reply>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  CommandRequest request{name, std::move(args), [promise, answers](Reply r) {
                           if (answers->fetch_add(1) == 0) promise->set_value(std::move(r));
                         }};
  const DispatchEnv env{*world->ctx, *world->shell, *world->pool};
  bool known = false;
  for (const auto& entry : kDecodeOnly) {
    if (entry.name == name) {
      run_command(env, entry, request);
      known = true;
    }
  }
  if (!known) known = dispatch_command(env, std::move(request));
  if (known != (find_command(name) != nullptr)) fuzz::fail("the dispatcher and the table disagree on a name", name);
  if (!known) return 0;
  Reply reply = promise->get_future().get();
  if (!reply.ok && reply.error.empty()) fuzz::fail("an error reply without text", name);
  (void)reply.value.dump(-1, ' ', false, json::error_handler_t::strict);
  // Pooled work may answer before its last step; wait for the pool so no work outlives
  // the input, then check that nothing answered twice.
  world->pool->wait_idle();
  if (answers->load() != 1) fuzz::fail("a command answered more than once", name);
  return 0;
}
