// Import progress as events: at most one per 100 ms (the first at once), and the create
// command sends them between the busy events when it copies the official data.
#include "app/import_progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_ctx.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "support/fake_shell.h"
#include "support/temp_home.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using velmora::testing::FakeShell;

TEST(ImportProgressEvents, SendsTheFirstReportAndThenAtMostOnePerInterval) {
  WorkerPool pool{1};
  FakeShell shell{pool};
  std::chrono::steady_clock::time_point now{};
  ImportProgressEvents events(shell, [&] { return now; });

  struct Step {
    std::chrono::milliseconds at;
    std::uint64_t copied;
    bool sent;
  };
  const std::vector<Step> steps{
      {0ms, 0, true},     // the total, at once
      {1ms, 10, false},   // too soon
      {99ms, 20, false},  // still too soon
      {100ms, 30, true},  // a full interval after the last sent
      {150ms, 40, false}, {260ms, 50, true}, {261ms, 60, false},
  };
  std::vector<std::string> expected;
  for (const auto& s : steps) {
    now = std::chrono::steady_clock::time_point{} + s.at;
    events.report(s.copied, 60);
    if (s.sent) expected.push_back("event profile-import-progress {\"copied\":" + std::to_string(s.copied) + ",\"total\":60}");
  }
  EXPECT_EQ(shell.calls(), expected);
}

class ImportCommand : public ::testing::Test {
 protected:
  velmora::testing::TestEnv env_;
  std::unique_ptr<AppCtx> ctx_ = start_backend_or_exit();
  WorkerPool pool_{2};
  FakeShell shell_{pool_};
};

TEST_F(ImportCommand, CreateWithImportSendsProgressFromZeroBetweenTheBusyEvents) {
  // The Codex CLI's official data lives in ~/.codex.
  velmora::testing::write_file(env_.home() / ".codex" / "auth.json", std::string(2048, 'a'));
  auto r = dispatch_and_wait({*ctx_, shell_, pool_}, "create_profile",
                             {{"args", {{"appKind", "codex-cli"}, {"name", "A"}, {"color", "gray"}, {"importDefaultData", true}}}});
  ASSERT_TRUE(r.ok) << r.error;
  const auto calls = shell_.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), "event profile-import-busy true");
  EXPECT_EQ(calls[1], "event profile-import-progress {\"copied\":0,\"total\":2048}");
  // Whether the end also goes out depends on the clock; nothing else comes in between.
  for (std::size_t i = 2; i + 2 < calls.size(); ++i) {
    EXPECT_EQ(calls[i], "event profile-import-progress {\"copied\":2048,\"total\":2048}");
  }
  EXPECT_EQ(calls[calls.size() - 2], "event profile-import-busy false");
  EXPECT_EQ(calls.back(), "tray");
}

// A failure that escapes the store part (here the shell itself failing to send a progress
// event) is answered as every command's is, and the busy state still ends.
TEST_F(ImportCommand, AFailureThatEscapesTheImportStillEndsTheBusyState) {
  struct FailingProgress final : ShellPort {
    FakeShell& record;
    explicit FailingProgress(FakeShell& r) : record(r) {}
    void emit_event(const std::string& name, const json& payload) override {
      if (name == "profile-import-progress") throw std::runtime_error("the page went away");
      record.emit_event(name, payload);
    }
    void refresh_tray_menu() override { record.refresh_tray_menu(); }
    void apply_global_shortcuts(bool enabled) override { record.apply_global_shortcuts(enabled); }
    void show_main_window() override { record.show_main_window(); }
    void spawn_background(std::function<void()> work) override { record.spawn_background(std::move(work)); }
  } shell{shell_};
  velmora::testing::write_file(env_.home() / ".codex" / "auth.json", std::string(2048, 'a'));
  auto r = dispatch_and_wait({*ctx_, shell, pool_}, "create_profile",
                             {{"args", {{"appKind", "codex-cli"}, {"name", "A"}, {"color", "gray"}, {"importDefaultData", true}}}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "create_profile failed: the page went away");
  EXPECT_EQ(shell_.calls(), (std::vector<std::string>{"event profile-import-busy true", "event profile-import-busy false"}));
}

}  // namespace
}  // namespace velmora
