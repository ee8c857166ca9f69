// Programs Velmora starts never keep its standard streams: every launch path gives them
// /dev/null, so a script that captures velmoractl's output is not held until the
// launched application exits.
#include "app/launch_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app_ctx.h"
#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/fake_shell.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Starts the fake application by each launch path, takes its pid from the JSON record it writes,
// and reads the links under /proc/PID/fd to see where descriptors 0 to 2 lead. The record's path
// travels in the environment, so it has to be set before the launch. A link that cannot be read
// gives an empty string, which then fails the comparison with /dev/null. The second test takes the
// view of a script: a shell captures velmoractl's output and has to finish while the launched
// application is still running.
std::string stream_of(std::uint32_t pid, int fd) {
  std::error_code ec;
  return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(fd), ec).string();
}

class DetachedStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = make_ctx(env);
    ASSERT_NE(ctx, nullptr);
    env.install_fake_app("claude-desktop");
  }
  json wait_record(const fs::path& rec) {
    // EXPECT and not ASSERT, because gtest's ASSERT needs a function that returns void; after a
    // timeout the read below still runs.
    EXPECT_TRUE(wait_until([&] { return fs::exists(rec); }, std::chrono::seconds(10))) << rec;
    return read_json(rec);
  }

  // Members are destroyed in reverse order, so env outlives the context made from it, and the
  // reaper too.
  TestEnv env;
  InstanceReaper reaper;
  std::unique_ptr<AppCtx> ctx;
  FakeShell shell;
};

TEST_F(DetachedStreams, EveryLaunchPathGivesTheProgramDevNull) {
  struct Case {
    const char* what;
    std::function<Status(const Profile&)> launch;
  };
  const std::vector<Case> cases = {
      {"profile through its desktop launcher (GIO)",
       [&](const Profile& p) -> Status {
         auto r = launch_profile(*ctx, shell, p.id);
         if (!r) return fail(r.error());
         EXPECT_TRUE(r->wrapper_path.has_value());
         return {};
       }},
      {"official application, started directly",
       [&](const Profile&) -> Status {
         auto r = launch_official(*ctx, AppKind::Claude);
         if (!r) return fail(r.error());
         return {};
       }},
      {"hand-written desktop entry opened through GIO",
       [&](const Profile& p) -> Status {
         const fs::path entry = env.root() / "hand.desktop";
         write_file(entry, "[Desktop Entry]\nType=Application\nName=Hand\nExec=" + (env.bin() / "claude-desktop").string() +
                               " --user-data-dir=" + p.data_dir + "\n");
         return platform::open_wrapper(entry);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new file name for each case: with a shared one, the record left by the case before would
    // end the wait at once and give the wrong pid.
    const fs::path rec = env.root() / ("start-" + std::to_string(++n) + ".rec");
    ScopedEnv record("VELMORA_FAKE_RECORD", rec.string());
    const Profile p =
        add_profile(*ctx, AppKind::Claude, "Streams " + std::to_string(n), (env.root() / "data" / std::to_string(n)).string());
    // Watched before the launch, so the reaper already knows the folder if an assertion below
    // leaves the test early.
    reaper.watch(p.data_dir, p.app_kind);
    auto st = c.launch(p);
    ASSERT_TRUE(st) << c.what << ": " << st.error().message();
    const json started = wait_record(rec);
    const auto pid = started["pid"].get<std::uint32_t>();
    for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(stream_of(pid, fd), "/dev/null") << c.what << ", fd " << fd;
    env.adopt(pid);
  }
}

TEST_F(DetachedStreams, CapturingVelmoractlOutputReturnsWhileTheAppRuns) {
  const Profile p = add_profile(*ctx, AppKind::Claude, "Captured", (env.root() / "data" / "captured").string());
  reaper.watch(p.data_dir, p.app_kind);
  const fs::path out = env.root() / "captured.out";
  json args = json::object();
  args["id"] = to_string(p.id);
  // As a script would: the shell waits until every holder of the pipe has closed it.
  const auto sh = env.start(
      "/bin/sh", {"-c", "out=$(\"$0\" launch_profile \"$1\"); printf '%s' \"$out\" > \"$2\"", VELMORA_CTL, args.dump(), out.string()});
  const bool returned = wait_until([&] { return !platform::process_alive(sh); }, std::chrono::seconds(15));
  EXPECT_TRUE(returned) << "the launched application holds velmoractl's output";
  // An instance found after the shell has ended shows that the output was let go while the
  // application lives, not because it exited.
  ASSERT_TRUE(wait_until([&] { return !instance_of(p.data_dir, p.app_kind).empty(); }));
  // The shell writes this file only after the capture has ended, so there is nothing to read if it
  // is still waiting.
  if (returned) {
    EXPECT_NE(read_file(out).find("\"wrapperPath\""), std::string::npos) << read_file(out);
  }
}

}  // namespace
}  // namespace velmora
