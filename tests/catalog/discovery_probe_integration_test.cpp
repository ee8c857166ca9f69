// The version probe of discovery against real tools that misbehave: one that hangs, one
// that leaves a child holding its output, one that is not executable, and a poll that
// must not start the tool again.
#include "catalog/discovery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "model/installed_app.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Every process whose arguments carry `marker`.
std::size_t processes_with(const std::string& marker) {
  const auto all = platform::list_processes();
  return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const platform::ProcessRecord& r) {
    return std::find(r.argv.begin(), r.argv.end(), marker) != r.argv.end();
  }));
}

TEST(DiscoveryProbe, AHangingVersionIsEndedWithItsChildrenAndTheToolStaysListed) {
  struct Case {
    const char* what;
    std::string body;  // %FAKE% and %MARK% are filled in
  };
  const Case cases[] = {
      {"version never answers", "exec '%FAKE%' %MARK%"},
      {"a child keeps the output open", "'%FAKE%' %MARK% &\necho 1.0.0"},
      {"a child of a hanging version", "'%FAKE%' %MARK% &\nexec sleep 600"},
  };
  int n = 0;
  for (const auto& c : cases) {
    TestEnv env;
    const fs::path fake = env.install_fake_app("holder");
    const std::string mark = "probe-marker-" + std::to_string(++n) + "-" + std::to_string(::getpid());
    std::string body = c.body;
    body.replace(body.find("%FAKE%"), 6, fake.string());
    body.replace(body.find("%MARK%"), 6, mark);
    const fs::path tool = env.write_script("claude", body);

    // Through velmoractl, as the page's poll would run it. The bound is the probe's limit
    // (3 s) with room for a loaded machine, and well under what a probe left to run for
    // 20 s would take: a regression of the limit fails here.
    auto ran = platform::run_capture(VELMORA_CTL, {"list_installed_apps"}, true, std::chrono::seconds(12));
    ASSERT_TRUE(ran) << ran.error().message();
    const platform::Captured& r = *ran;
    ASSERT_FALSE(r.timed_out) << c.what << ": list_installed_apps did not return";
    ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    const json apps = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(apps.is_array()) << r.out;
    ASSERT_EQ(apps.size(), 1U) << r.out;
    EXPECT_EQ(apps[0]["kind"], "claude-cli");
    EXPECT_EQ(apps[0]["appPath"], tool.string());
    EXPECT_TRUE(apps[0]["version"].is_null()) << c.what;
    EXPECT_TRUE(wait_until([&] { return processes_with(mark) == 0; })) << c.what << ": the probe's child still runs";
  }
}

TEST(DiscoveryProbe, PollsReuseTheResultUntilTheToolChanges) {
  TestEnv env;
  const fs::path runs = env.root() / "runs.txt";
  const auto tool = env.write_script("codex", "echo run >> '" + runs.string() + "'\necho 0.7.0");
  const auto count = [&] { return std::ranges::count(read_file(runs), '\n'); };

  for (int poll = 0; poll < 3; ++poll) {
    auto found = locate_installed_app(AppKind::CodexCli);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "0.7.0");
  }
  EXPECT_EQ(count(), 1);

  // An update replaces the tool: the next poll asks it again.
  env.write_script("codex", "echo run >> '" + runs.string() + "'\necho 0.8.0-updated");
  EXPECT_EQ(locate_installed_app(AppKind::CodexCli)->version, "0.8.0-updated");
  EXPECT_EQ(locate_installed_app(AppKind::CodexCli)->version, "0.8.0-updated");
  EXPECT_EQ(count(), 2);
  (void)tool;
}

TEST(DiscoveryProbe, EveryProbeNeedsTheExecutableBit) {
  TestEnv env;
  for (const fs::path& p : {env.home() / ".local" / "bin" / "codex", env.home() / ".npm-global" / "bin" / "claude"}) {
    write_file(p, "#!/bin/sh\necho 1.0\n");
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Not executable on PATH either (the PATH search already insisted on it).
  write_file(env.bin() / "claude-desktop", "not a program");
  EXPECT_TRUE(list_installed_apps().empty());

  fs::permissions(env.home() / ".local" / "bin" / "codex", fs::perms::owner_all);
  auto found = locate_installed_app(AppKind::CodexCli);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, "1.0");
}

}  // namespace
}  // namespace velmora
