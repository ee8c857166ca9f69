// The maintenance commands end to end through velmoractl: registration, argument
// decoding, pooled running and the JSON forms of the replies.
#include <gtest/gtest.h>

#include "support/data_dirs.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::make_file;
using testing::MiB;
using testing::TestEnv;

// Sends maintenance requests through velmoractl and compares exit codes and reply text. The first
// test gives each command that takes an id three bad inputs, one call each, then runs the batch
// purge with no profiles. The second creates a profile in one call and sends five requests
// together in a second. Their order carries the test: each reply depends on what the requests
// before it removed or recorded.
TEST(MaintenanceCtl, ArgumentsAreDecodedLikeEveryOtherCommand) {
  TestEnv env;
  for (const char* cmd : {"profile_data_size", "purge_profile_cache", "reset_profile_login"}) {
    auto missing = env.ctl(cmd, json::object());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.value(), std::string("invalid args `id` for command `") + cmd + "`: command " + cmd + " missing required key id");
    // A well-formed id passes decoding and fails only at the lookup, so this message has no
    // `invalid args` prefix.
    auto unknown = env.ctl(cmd, json{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.value(), "profile not found");
    // Decoding itself rejects this one. Only the prefix is compared, which leaves the parser's own
    // wording free to change.
    auto malformed = env.ctl(cmd, json{{"id", "abc"}});
    EXPECT_EQ(malformed.exit_code, 1);
    EXPECT_TRUE(malformed.value().get<std::string>().starts_with(std::string("invalid args `id` for command `") + cmd + "`: "))
        << malformed.out;
  }
  auto empty = env.ctl("purge_all_caches");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.value().dump(), R"({"bytesFreed":0,"purged":[],"skippedRunning":[]})");
}

TEST(MaintenanceCtl, SizePurgeAndResetOfACreatedProfile) {
  TestEnv env;
  auto created = env.ctl("create_profile", json{{"args", {{"appKind", "claude"}, {"name", "Work"}, {"color", "blue"}}}});
  ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
  const std::string id = created.value().at("id");
  const fs::path dir = created.value().at("dataDir").get<std::string>();
  // Only the Cache part is purgeable: 3 MiB is 3145728 bytes, and with the 1 MiB of Local Storage
  // the total is 4194304.
  make_file(dir / "Cache" / "data_0", 3 * MiB);
  make_file(dir / "Local Storage" / "leveldb", 1 * MiB);

  const std::string id_arg = json{{"id", id}}.dump();
  // The single purge takes the 3 MiB, so the batch finds 0 bytes. Local Storage survives both and
  // gives the reset something to back up.
  auto replies = env.ctl_lines({
      R"({"cmd":"profile_data_size","args":)" + id_arg + "}",
      R"({"cmd":"purge_profile_cache","args":)" + id_arg + "}",
      R"({"cmd":"purge_all_caches"})",
      R"({"cmd":"reset_profile_login","args":)" + id_arg + "}",
      R"({"cmd":"list_history"})",
  });
  auto lines = replies.lines();
  ASSERT_EQ(lines.size(), 5u) << replies.out << replies.err;
  EXPECT_EQ(lines[0].dump(), R"({"ok":{"total":4194304,"purgeable":3145728,"totalDisplay":"4.0 MiB","purgeableDisplay":"3.0 MiB"}})");
  EXPECT_EQ(lines[1].dump(), R"({"ok":{"bytesFreed":3145728,"profileName":"Work"}})");
  EXPECT_EQ(lines[2].dump(), R"({"ok":{"bytesFreed":0,"purged":[],"skippedRunning":[]}})");

  const json& reset = lines[3].at("ok");
  EXPECT_EQ(reset.at("profile").at("id"), id);
  EXPECT_TRUE(reset.at("profile").at("lastLaunchedAt").is_null());
  const std::string backup = reset.at("backupPath");
  EXPECT_EQ(fs::path(backup).parent_path(), env.app_root() / "Profile Backups" / "claude");
  EXPECT_TRUE(fs::exists(fs::path(backup) / "Local Storage" / "leveldb"));
  EXPECT_TRUE(fs::is_empty(dir));

  const json& history = lines[4].at("ok");
  // Four requests ran before list_history but three entries exist, because measuring a size
  // records nothing.
  ASSERT_EQ(history.size(), 3u);  // creation was another process; newest first
  EXPECT_EQ(history[0].at("kind"), "loginreset");
  EXPECT_EQ(history[0].at("message"), "backed up to " + backup);
  EXPECT_EQ(history[0].at("event"), "login-backed-up");
  EXPECT_EQ(history[0].at("parts"), json::array({backup}));
  EXPECT_EQ(history[1].at("message"), "batch purged 0 profile(s), freed 0 B");
  EXPECT_EQ(history[1].at("event"), "caches-purged");
  // The parts repeat the values inside the message as separate strings, here the profile count and
  // the formatted size.
  EXPECT_EQ(history[1].at("parts"), json::array({"0", "0 B"}));
  EXPECT_TRUE(history[1].at("profileName").is_null());
  EXPECT_EQ(history[2].at("message"), "freed 3.0 MiB");
  EXPECT_EQ(history[2].at("profileName"), "Work");
}

}  // namespace
}  // namespace velmora
