// Following real log folders: a first read of everything, then only what was appended; a
// line still being written waits; sub-agent logs in nested folders count; a message
// repeated in two files counts once; and the pick among profiles by room left.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/tray_model.h"
#include "app/usage_ops.h"
#include "support/make_ctx.h"
#include "support/profile_fixtures.h"
#include "support/temp_home.h"
#include "usage/claude_usage.h"
#include "usage/codex_limits.h"

namespace velmora {
namespace {

using namespace velmora::testing;
using usage::ClaudeUsage;
using usage::CodexLimits;

// Output tokens are fixed at 0, so a message's total is exactly `tokens`. The closing newline is
// part of the record: the test that splits a line relies on it to mark the line as whole.
std::string line_at(const std::string& iso, const std::string& msg, const std::string& req, int tokens) {
  return R"({"type":"assistant","message":{"id":")" + msg + R"(","content":[],"usage":{"input_tokens":)" + std::to_string(tokens) +
         R"(,"output_tokens":0}},"requestId":")" + req + R"(","timestamp":")" + iso + "\"}\n";
}

// Creates the file and its folders on first use and adds to the end after that, so one helper
// serves both for a new log and for a log that grows. Binary mode keeps each newline a single byte
// on every platform.
void append(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::app | std::ios::binary) << text;
}

// Nine hours into the day, so messages stamped between 08:10 and 08:50 are all in the past and
// fall in one 5-hour window.
constexpr std::int64_t kNow = 1767258000;  // 2026-01-01T09:00:00Z

// Each message has its own power of ten as its token count, so the total shows which ones were
// counted: a repeat would turn a digit into 2, and a skipped one would leave a 0.
TEST(FollowedClaudeLogs, ReadOnceThenOnlyWhatWasAppended) {
  TempHome tmp;
  const fs::path home = tmp.root() / "claude-home";
  const fs::path session = home / "projects/-home-u-src/s1.jsonl";
  append(session, line_at("2026-01-01T08:10:00Z", "m1", "r1", 100) + line_at("2026-01-01T08:20:00Z", "m2", "r2", 10));
  // A sub-agent's log in a nested folder, repeating m2 (counted once) and adding m3.
  append(home / "projects/-home-u-src/s1/subagents/agent-1.jsonl",
         line_at("2026-01-01T08:20:00Z", "m2", "r2", 10) + line_at("2026-01-01T08:30:00Z", "m3", "r3", 1));
  // The 5000 tokens would stand out in the total if files were chosen by folder alone and not also
  // by their extension.
  append(home / "projects/notes.txt", line_at("2026-01-01T08:30:00Z", "m9", "r9", 5000));  // not a log

  ClaudeUsage u(home);
  EXPECT_TRUE(u.refresh(kNow));
  // 100 + 10 + 1: m2 is in both files but adds its 10 once. Reading it twice would give 121.
  EXPECT_EQ(u.figures(kNow).window.total(), 111u);
  // The earliest message is from 08:10, and the window opens at the full hour before it, not at
  // the message itself.
  EXPECT_EQ(u.figures(kNow).window_start, kNow - 3600);  // 08:00
  EXPECT_FALSE(u.refresh(kNow));                         // nothing new

  // A line being written counts once it is whole, never twice.
  const std::string next = line_at("2026-01-01T08:40:00Z", "m4", "r4", 1000);
  // The first 30 characters end right after "message": and hold no newline. The file has grown,
  // yet refresh must report no change and keep the old total.
  append(session, next.substr(0, 30));
  EXPECT_FALSE(u.refresh(kNow));
  EXPECT_EQ(u.figures(kNow).window.total(), 111u);
  // The rest must be joined to the 30 characters from before. A reader that had moved past them
  // would see a fragment here and lose m4's 1000 tokens.
  append(session, next.substr(30));
  EXPECT_TRUE(u.refresh(kNow));
  EXPECT_EQ(u.figures(kNow).window.total(), 1111u);

  // A new session appears in a new project folder.
  append(home / "projects/-home-u-other/s2.jsonl", line_at("2026-01-01T08:50:00Z", "m5", "r5", 10000));
  EXPECT_TRUE(u.refresh(kNow));
  EXPECT_EQ(u.figures(kNow).window.total(), 11111u);
  // The two session logs and the sub-agent's log; notes.txt is not among them.
  EXPECT_EQ(u.file_count(), 3u);
}

// The older snapshot, at 90 %, is written to disk last, so taking whichever file changed most
// recently would give the wrong figure.
TEST(FollowedCodexLogs, TheLatestSnapshotWinsAcrossDays) {
  TempHome tmp;
  const fs::path home = tmp.root() / "codex-home";
  auto snap = [](const std::string& iso, int used) {
    return R"({"timestamp":")" + iso +
           R"(","type":"event_msg","payload":{"type":"token_count","info":null,"rate_limits":{"primary":{"used_percent":)" +
           std::to_string(used) + R"(,"window_minutes":300,"resets_at":1767270000}}}})" + "\n";
  };
  append(home / "sessions/2026/01/01/rollout-2026-01-01T08-00-00-a.jsonl", snap("2026-01-01T08:05:00Z", 40));
  append(home / "sessions/2025/12/31/rollout-2025-12-31T20-00-00-b.jsonl", snap("2025-12-31T20:05:00Z", 90));
  CodexLimits limits(home);
  EXPECT_TRUE(limits.refresh());
  ASSERT_TRUE(limits.latest());
  EXPECT_DOUBLE_EQ(limits.latest()->primary->used_percent, 40);
  EXPECT_FALSE(limits.refresh());
  // The same file grows by a newer snapshot, so 71 replaces 40; the two are not added together.
  append(home / "sessions/2026/01/01/rollout-2026-01-01T08-00-00-a.jsonl", snap("2026-01-01T08:45:00Z", 71));
  EXPECT_TRUE(limits.refresh());
  EXPECT_DOUBLE_EQ(limits.latest()->primary->used_percent, 71);
}

// Builds a row by hand, without log files. The Codex window resets an hour after kNow, so its
// percentage still applies, and the Claude limit was noted a minute before kNow with its reset
// still ahead. With neither argument set, the row carries no usage at all.
UsageRow row(const char* name, std::optional<double> codex_used, bool claude_limit = false) {
  UsageRow r;
  r.profile.name = name;
  if (codex_used) r.usage.codex = usage::LimitSnapshot{kNow, usage::LimitWindow{*codex_used, 300, kNow + 3600}, std::nullopt};
  if (claude_limit) {
    r.usage.claude = usage::ClaudeFigures{};
    r.usage.claude->limit = usage::LimitNote{kNow - 60, kNow + 3600, ""};
  }
  return r;
}

TEST(PickByHeadroom, KeepsThePreferredUnlessItIsAtItsLimit) {
  struct Case {
    const char* what;
    std::vector<UsageRow> rows;
    std::optional<std::size_t> preferred;
    std::size_t picked;
  };
  // In the first case the preferred profile has 20 % left and stays picked although the other has
  // 90 %. In the second it has none, so 40 % and 80 % compete and index 2 wins. In the fourth, a
  // profile without any figures is picked over one at its limit, so unknown usage does not count
  // as full.
  const std::vector<Case> cases = {
      {"preferred has room", {row("Work", 80), row("Home", 10)}, 0, 0},
      {"preferred at its limit: most room", {row("Work", 100), row("Home", 60), row("Side", 20)}, 0, 2},
      {"no preference: most room", {row("Work", 50), row("Home", 10)}, std::nullopt, 1},
      {"a Claude limit counts as full", {row("Work", std::nullopt, true), row("Home", std::nullopt)}, 0, 1},
      {"everyone full: the preferred still", {row("Work", 100), row("Home", 100)}, 1, 1},
  };
  for (const auto& c : cases) {
    // A pick comes back even when every profile is full, and it always has to carry a reason in
    // `why`.
    const auto at = pick_index(c.rows, c.preferred, kNow);
    ASSERT_TRUE(at) << c.what;
    EXPECT_EQ(at->index, c.picked) << c.what;
    EXPECT_FALSE(at->why.empty()) << c.what;
  }
}

// Two Codex profiles with their own logs: the command's figures, then the tray, which shows
// what was last read and offers the one with more room.
TEST(ProfilesUsage, ReadsEachProfilesOwnLogsAndTheTrayShowsThem) {
  TempHome tmp;
  auto ctx = make_ctx(tmp);
  // profiles_usage is given no time, so this test follows the real clock instead of kNow. Fixed
  // timestamps would sooner or later lie past their reset and read as unused.
  const auto now = usage_now();
  const Profile work = add_profile(*ctx, AppKind::CodexCli, "Work", tmp.root() / "work");
  const Profile home = add_profile(*ctx, AppKind::CodexCli, "Home", tmp.root() / "home-profile");
  const Profile claude = add_profile(*ctx, AppKind::ClaudeCli, "Writer", tmp.root() / "writer");
  // Stamped five minutes ago and resetting in an hour, so the percentage is current whenever the
  // test runs. The dated folders in the paths below stay fixed, as the figures come from the
  // lines.
  auto snap = [&](int used) {
    return R"({"timestamp":")" + format_rfc3339(now_utc() - std::chrono::minutes(5)) +
           R"(","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":)" + std::to_string(used) +
           R"(,"window_minutes":300,"resets_at":)" + std::to_string(now + 3600) + "}}}}\n";
  };
  append(tmp.root() / "work/codex-home/sessions/2026/01/01/rollout-a.jsonl", snap(100));
  append(tmp.root() / "home-profile/codex-home/sessions/2026/01/01/rollout-b.jsonl", snap(35));
  // An auth.json in the profile's Codex folder is what makes Work signed in, even with an empty
  // object inside. Home gets none and must read as signed out.
  append(tmp.root() / "work/codex-home/auth.json", "{}");
  append(tmp.root() / "writer/claude-home/.claude.json", R"({"oauthAccount":{"emailAddress":"w@example.com"}})");

  // Nothing read yet: the tray shows names only.
  for (const auto& item : build_tray_menu(*ctx)) EXPECT_EQ(item.text.find("%"), std::string::npos) << item.text;

  // Without an id every profile is read. This call must come before the second tray menu, which
  // takes its percentages from what was read here.
  auto rows = profiles_usage(*ctx, std::nullopt);
  ASSERT_TRUE(rows) << rows.error().message();
  ASSERT_EQ(rows->size(), 3u);
  const json j = usage_rows_json(*rows, now);
  EXPECT_EQ(j[0]["name"], "Work");
  EXPECT_EQ(j[0]["atLimit"], true);
  EXPECT_EQ(j[0]["account"]["signedIn"], true);
  // Home has used 35 %, which leaves 65.
  EXPECT_EQ(j[1]["roomPercent"], 65.0);
  EXPECT_EQ(j[1]["account"]["signedIn"], false);
  EXPECT_EQ(j[2]["account"]["email"], "w@example.com");
  // Writer has no log at all, yet its Claude figures are still an object, not null.
  EXPECT_TRUE(j[2]["claude"].is_object());

  const auto menu = build_tray_menu(*ctx);
  std::vector<std::string> texts;
  // Gathers the texts of items and of their direct children, so the checks below hold wherever in
  // the menu a text appears.
  for (const auto& item : menu) {
    texts.push_back(item.text);
    for (const auto& child : item.children) texts.push_back(child.text);
  }
  auto has = [&](const std::string& needle) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(needle) != std::string::npos; });
  };
  EXPECT_TRUE(has("Codex CLI \u00B7 Work \u2014 100 % \u00B7 resets ")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("Codex CLI: launch the one with most room \u2014 Home"));
  // Searches the top level only, so the offer has to be an item of its own there and not an entry
  // in a submenu.
  const auto picked =
      std::find_if(menu.begin(), menu.end(), [](const TrayMenuItem& i) { return i.text.find("most room") != std::string::npos; });
  ASSERT_NE(picked, menu.end());
  // The id names the profile to launch. It must be Home's, since Work is at its limit.
  EXPECT_EQ(picked->id, "tray-launch:" + to_string(home.id));

  auto one = profiles_usage(*ctx, work.id);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  // An id that belongs to no profile is an error, not an empty list.
  EXPECT_FALSE(profiles_usage(*ctx, testing::id_n(99)));
  (void)claude;
}

}  // namespace
}  // namespace velmora
