// A login reset while a process the stop does not match still works in the profile's
// data folder: the reset is refused as busy, names the process, and moves nothing.
#include "app/login_reset.h"

#include <gtest/gtest.h>

#include "support/launch_fixtures.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

bool empty_or_missing(const fs::path& dir) {
  std::error_code ec;
  return !fs::exists(dir, ec) || fs::is_empty(dir, ec);
}

TEST(LoginResetInUse, RefusesWhileAProcessHoldsAFileOrWorksInTheFolder) {
  TestEnv env;
  auto ctx = make_ctx(env);
  ASSERT_NE(ctx, nullptr);
  const StorageRoots roots = lock_recovering(ctx->profile_store)->roots;
  const fs::path data = roots.profiles_root / "claude" / "in-use";
  const fs::path kept = data / "Local Storage" / "session.log";
  write_file(kept, "logged in\n");
  const Profile p = add_profile(*ctx, AppKind::Claude, "Busy", data.string());
  const std::string saved = read_file(roots.profiles_config);

  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    std::string shown;  // the program the error names
  };
  const Case cases[] = {
      {"open file", "/usr/bin/tail", {"-f", kept.string()}, "/usr/bin/tail"},
      {"working folder", "/bin/sh", {"-c", "cd \"$0\" && exec sleep 60", (data / "Local Storage").string()}, "sleep"},
  };
  for (const auto& c : cases) {
    const auto pid = env.start(c.program, c.args);
    ASSERT_TRUE(wait_until([&] {
      const auto users = platform::processes_using(data);
      return users.size() == 1 && users[0].pid == pid && users[0].program.find(c.shown) != std::string::npos;
    })) << c.what;

    auto r = reset_profile_login(*ctx, p.id);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind(), AppError::Kind::Busy) << c.what;
    const std::string text = r.error().message();
    EXPECT_TRUE(text.starts_with("Busy is still running (process " + std::to_string(pid) + ", ")) << text;
    EXPECT_TRUE(text.ends_with("). Stop it first.")) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    // Nothing moved, nothing saved, the holder still runs.
    EXPECT_EQ(read_file(kept), "logged in\n") << c.what;
    EXPECT_TRUE(empty_or_missing(roots.backups_root / "claude")) << c.what;
    EXPECT_EQ(read_file(roots.profiles_config), saved) << c.what;
    EXPECT_TRUE(platform::process_alive(pid)) << c.what;
    env.stop(pid);
  }

  // Once nothing uses the folder, the same reset goes through.
  auto done = reset_profile_login(*ctx, p.id);
  ASSERT_TRUE(done) << done.error().message();
  ASSERT_TRUE(done->backup_path.has_value());
  EXPECT_EQ(read_file(fs::path(*done->backup_path) / "Local Storage" / "session.log"), "logged in\n");
}

}  // namespace
}  // namespace velmora
