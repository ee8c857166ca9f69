// The login-backup commands end to end through velmoractl: registration, argument
// decoding and the JSON forms of the replies, against a real home folder.
#include <gtest/gtest.h>

#include "support/data_dirs.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/temp_home.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using testing::TestEnv;
using velmora::testing::make_file;

// Commands go through velmoractl either singly, checked by exit code and value, or as a batch of
// JSON lines answered by one reply line each, in order. The first test covers calls that fail
// before any backup is touched, and the total for a home without backups. The second follows one
// profile through two resets, a listing, a restore and two deletes; the paths returned by the
// resets are the arguments of the later commands, so the batches must run in this order.
TEST(LoginBackupsCtl, ArgumentsAreDecodedLikeEveryOtherCommand) {
  TestEnv env;
  const std::string unknown_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  for (const char* cmd : {"list_login_backups", "restore_login_backup", "delete_login_backup"}) {
    SCOPED_TRACE(cmd);
    auto missing = env.ctl(cmd, json::object());
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.value(), std::string("invalid args `id` for command `") + cmd + "`: command " + cmd + " missing required key id");
    // The listing has no need of backupPath, yet the extra key does not change its reply.
    auto unknown = env.ctl(cmd, json{{"id", unknown_id}, {"backupPath", "/x"}});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.value(), "profile not found");
  }
  // The id is unknown here too, but the error is about the missing key: arguments are decoded
  // before the profile is looked up.
  for (const char* cmd : {"restore_login_backup", "delete_login_backup"}) {
    auto no_path = env.ctl(cmd, json{{"id", unknown_id}});
    EXPECT_EQ(no_path.exit_code, 1);
    EXPECT_EQ(no_path.value(),
              std::string("invalid args `backupPath` for command `") + cmd + "`: command " + cmd + " missing required key backupPath");
  }
  auto total = env.ctl("login_backups_size");
  EXPECT_EQ(total.exit_code, 0) << total.out << total.err;
  EXPECT_EQ(total.value().dump(), R"({"total":0,"totalDisplay":"0 B"})");
}

TEST(LoginBackupsCtl, ResetListRestoreDeleteOfACreatedProfile) {
  TestEnv env;
  auto created = env.ctl("create_profile", json{{"args", {{"appKind", "codex-cli"}, {"name", "Work"}, {"color", "blue"}}}});
  ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
  const std::string id = created.value().at("id");
  const fs::path dir = created.value().at("dataDir").get<std::string>();
  // These 1000 bytes are traced through the rest of the test: as the size of the backup, in the
  // total and in the restored file.
  make_file(dir / "auth.json", 1000);

  // Already serialised, so it can be spliced into the raw command lines below as the value of
  // args.
  const std::string id_arg = json{{"id", id}}.dump();
  auto reset = env.ctl_lines({R"({"cmd":"reset_profile_login","args":)" + id_arg + "}"});
  ASSERT_EQ(reset.lines().size(), 1u) << reset.out << reset.err;
  const std::string with_data = reset.lines()[0].at("ok").at("backupPath");
  // An empty folder gets no backup; one that holds only an empty file does, of 0 B.
  make_file(dir / "blank", 0);
  auto first = env.ctl_lines({
      R"({"cmd":"reset_profile_login","args":)" + id_arg + "}",
      R"({"cmd":"list_login_backups","args":)" + id_arg + "}",
      R"({"cmd":"login_backups_size"})",
  });
  auto lines = first.lines();
  ASSERT_EQ(lines.size(), 3u) << first.out << first.err;
  const std::string empty = lines[0].at("ok").at("backupPath");
  // Puts the first reset's reply in front, which shifts the batch by one: 0 and 1 are the two
  // resets, 2 is the listing and 3 the total.
  lines.insert(lines.begin(), reset.lines()[0]);
  const json& listed = lines[2].at("ok");
  ASSERT_EQ(listed.size(), 2u) << listed;
  EXPECT_EQ(listed[0].at("path"), empty);  // newest first
  EXPECT_EQ(listed[1].at("path"), with_data);
  EXPECT_EQ(listed[1].at("size"), 1000);
  EXPECT_EQ(listed[1].at("sizeDisplay"), "1000 B");
  std::vector<std::string> keys;
  for (auto it = listed[1].begin(); it != listed[1].end(); ++it) keys.push_back(it.key());
  // Comparing vectors checks the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "createdAt", "size", "sizeDisplay"}));
  EXPECT_TRUE(listed[1].at("createdAt").get<std::string>().ends_with("Z"));
  // 1000 bytes from the first backup plus 0 from the one with the blank file.
  EXPECT_EQ(lines[3].at("ok").at("total"), 1000);

  // The third command names the live data folder instead of a backup and must be refused; the
  // history command after it still gets its reply.
  auto second = env.ctl_lines({
      json{{"cmd", "restore_login_backup"}, {"args", {{"id", id}, {"backupPath", with_data}}}}.dump(),
      json{{"cmd", "delete_login_backup"}, {"args", {{"id", id}, {"backupPath", empty}}}}.dump(),
      json{{"cmd", "delete_login_backup"}, {"args", {{"id", id}, {"backupPath", dir.string()}}}}.dump(),
      R"({"cmd":"list_history"})",
  });
  // Replaces the replies that listed refers to, so listed must not be used from here on. The two
  // backup paths are string copies and stay valid.
  lines = second.lines();
  ASSERT_EQ(lines.size(), 4u) << second.out << second.err;
  const json& restored = lines[0].at("ok");
  EXPECT_EQ(restored.at("restoredFrom"), with_data);
  EXPECT_EQ(fs::file_size(dir / "auth.json"), 1000u);
  EXPECT_TRUE(restored.at("backupPath").is_null());  // the empty folder in place was no login to keep
  EXPECT_EQ(lines[1].dump(), R"({"ok":{"bytesFreed":0,"bytesFreedDisplay":"0 B"}})");
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_EQ(lines[2].at("err"), "not a login backup of Work: " + dir.string());
  // The first entry is the restore, although a delete and a refused delete ran after it.
  EXPECT_EQ(lines[3].at("ok")[0].at("kind"), "loginrestored");
}

}  // namespace
}  // namespace velmora
