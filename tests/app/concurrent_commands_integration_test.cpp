// Many callers at once through the dispatcher, as the page's bridge and scripts reach it:
// inline and pooled commands mixed from several threads. Nothing may hang, no profile may
// be lost, and the final list must be what the replies said.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app_ctx.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "base/worker_pool.h"
#include "store/profiles_file.h"
#include "support/fake_shell.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using velmora::testing::FakeShell;

constexpr int kThreads = 4;
constexpr int kCommandsPerThread = 250;  // 1,000 in all
// Far above what any one command takes even under a sanitizer; reaching it means a hang.
constexpr auto kReplyLimit = 60s;
constexpr auto kRunLimit = 300s;

struct Outcome {
  std::string failure;                      // the first thing that went wrong, if any
  std::map<std::string, std::string> mine;  // id -> name, as this thread's replies left it
  std::set<std::string> preference_themes;  // themes this thread wrote successfully
  int commands = 0;
};

class Caller {
 public:
  Caller(DispatchEnv env, int index) : env_(env), index_(index), rng_(static_cast<unsigned>(index) * 7919U + 17U) {}

  Outcome run() {
    for (int n = 0; n < kCommandsPerThread && out_.failure.empty(); ++n) {
      ++out_.commands;
      step(n);
    }
    return std::move(out_);
  }

 private:
  // Sends one request and waits a bounded time for its one reply.
  std::optional<Reply> send(const std::string& name, json args) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    auto replies = std::make_shared<std::atomic<int>>(0);
    CommandRequest request{name, std::move(args), [promise, replies](Reply r) {
                             if (replies->fetch_add(1) == 0) promise->set_value(std::move(r));
                           }};
    if (!dispatch_command(env_, std::move(request))) {
      out_.failure = "unknown command " + name;
      return std::nullopt;
    }
    if (future.wait_for(kReplyLimit) != std::future_status::ready) {
      out_.failure = "thread " + std::to_string(index_) + ": " + name + " got no reply within 60 s (a deadlock?)";
      return std::nullopt;
    }
    return future.get();
  }

  std::optional<json> expect_ok(const std::string& name, json args) {
    const std::string shown = name + " " + args.dump();
    auto reply = send(name, std::move(args));
    if (!reply) return std::nullopt;
    if (!reply->ok) {
      out_.failure = "thread " + std::to_string(index_) + ": " + shown + " failed: " + reply->error;
      return std::nullopt;
    }
    return reply->value;
  }

  std::string some_own_id() {
    auto it = out_.mine.begin();
    std::advance(it, static_cast<long>(rng_() % out_.mine.size()));
    return it->first;
  }

  void step(int n) {
    const unsigned pick = out_.mine.empty() ? 0 : rng_() % 10;
    switch (pick) {
      case 0:
      case 1: {  // pooled
        const std::string name = "t" + std::to_string(index_) + "-" + std::to_string(n);
        auto v = expect_ok("create_profile",
                           {{"args", {{"appKind", "claude-cli"}, {"name", name}, {"color", "blue"}, {"importDefaultData", false}}}});
        if (!v) return;
        if (!v->is_object() || (*v)["name"] != name) {
          out_.failure = "create_profile answered " + v->dump();
          return;
        }
        out_.mine[(*v)["id"].get<std::string>()] = name;
        return;
      }
      case 2: {
        const std::string id = some_own_id();
        const std::string name = "t" + std::to_string(index_) + "-" + std::to_string(n) + "-renamed";
        if (expect_ok("rename_profile", {{"id", id}, {"name", name}})) out_.mine[id] = name;
        return;
      }
      case 3: {
        // This thread's profiles to the front, in reverse order of their ids; others keep theirs.
        json ids = json::array();
        for (auto it = out_.mine.rbegin(); it != out_.mine.rend(); ++it) ids.push_back(it->first);
        (void)expect_ok("reorder_profiles", {{"kind", "claude-cli"}, {"orderedIds", ids}});
        return;
      }
      case 4: {
        auto v = expect_ok("list_profiles", json::object());
        if (!v) return;
        std::set<std::string> listed;
        for (const auto& p : *v) listed.insert(p["id"].get<std::string>());
        for (const auto& [id, name] : out_.mine)
          if (!listed.contains(id)) {
            out_.failure = "list_profiles lost " + name + " (" + id + ")";
            return;
          }
        return;
      }
      case 5:  // pooled
        (void)expect_ok("profile_data_size", {{"id", some_own_id()}});
        return;
      case 6:  // pooled
        (void)expect_ok("purge_profile_cache", {{"id", some_own_id()}});
        return;
      case 7:
        (void)expect_ok("list_history", json::object());
        return;
      case 8: {
        static constexpr std::array<const char*, 3> kThemes{"light", "dark", "system"};
        const std::string theme = kThemes[rng_() % kThemes.size()];
        if (expect_ok("update_preferences", {{"preferences", {{"theme", theme}, {"language", "en"}}}}))
          out_.preference_themes.insert(theme);
        return;
      }
      default:
        (void)expect_ok("get_preferences", json::object());
        return;
    }
  }

  DispatchEnv env_;
  int index_;
  std::mt19937 rng_;
  Outcome out_;
};

TEST(ConcurrentCommands, ThousandMixedCommandsFromFourThreadsLoseNothingAndNeverHang) {
  velmora::testing::TestEnv env;
  std::unique_ptr<AppCtx> ctx = start_backend_or_exit();
  WorkerPool pool{4};
  FakeShell shell{pool};
  const DispatchEnv denv{*ctx, shell, pool};

  std::vector<std::future<Outcome>> callers;
  for (int i = 0; i < kThreads; ++i) callers.push_back(std::async(std::launch::async, [denv, i] { return Caller(denv, i).run(); }));
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  std::vector<Outcome> outcomes;
  for (auto& c : callers) {
    if (c.wait_until(deadline) != std::future_status::ready) {
      // A thread stuck inside an inline command cannot be joined; stop here with the reason.
      std::fprintf(stderr, "ConcurrentCommands: a calling thread did not finish within 300 s (a deadlock?)\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
    outcomes.push_back(c.get());
  }
  pool.wait_idle();

  int total = 0;
  std::map<std::string, std::string> expected;  // id -> name
  std::set<std::string> themes;
  for (const auto& o : outcomes) {
    EXPECT_EQ(o.failure, "");
    total += o.commands;
    expected.insert(o.mine.begin(), o.mine.end());
    themes.insert(o.preference_themes.begin(), o.preference_themes.end());
  }
  ASSERT_EQ(total, kThreads * kCommandsPerThread);

  Reply list = dispatch_and_wait(denv, "list_profiles");
  ASSERT_TRUE(list.ok) << list.error;
  std::map<std::string, std::string> listed;
  for (const auto& p : list.value) listed[p["id"].get<std::string>()] = p["name"].get<std::string>();
  EXPECT_EQ(listed, expected);

  // The file holds the same list, and the preferences are one of those written.
  auto stored = load_profiles(env.profiles_json());
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  std::map<std::string, std::string> on_disk;
  for (const auto& p : *stored) on_disk[to_string(p.id)] = p.name;
  EXPECT_EQ(on_disk, expected);
  Reply prefs = dispatch_and_wait(denv, "get_preferences");
  ASSERT_TRUE(prefs.ok) << prefs.error;
  if (!themes.empty()) {
    EXPECT_TRUE(themes.contains(prefs.value["theme"].get<std::string>())) << prefs.value.dump();
  }
}

}  // namespace
}  // namespace velmora
