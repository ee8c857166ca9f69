// The maintenance commands on profiles of a store in a temporary home: sizes, purges of
// one or all profiles, running profiles left alone, and the purge after a stop.
#include "app/maintenance_ops.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/process_cache.h"
#include "support/data_dirs.h"
#include "support/fake_shell.h"
#include "support/make_ctx.h"
#include "support/test_env.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Runs the maintenance functions in-process on a store that each test gets fresh from its own
// temporary home. Tests write files of known size, register a profile on that folder, call one
// function, then compare the returned numbers with what is left on disk and in the history.
// Failing to find purgeable data is still a success that frees 0 bytes. Single and batch purges
// record history even then, while the purge after a stop stays silent.
class MaintenanceCommands : public ::testing::Test {
 protected:
  TempHome tmp;
  std::unique_ptr<AppCtx> ctx = make_ctx(tmp);
  // The path is returned by value, so it stays usable after the handle from lock_recovering is
  // gone.
  fs::path profiles_root() { return lock_recovering(ctx->profile_store)->roots.profiles_root; }
};

TEST_F(MaintenanceCommands, UnknownIdIsProfileNotFound) {
  const Uuid unknown = new_profile_id().value();
  EXPECT_EQ(profile_data_size(*ctx, unknown).error().message(), "profile not found");
  EXPECT_EQ(purge_profile_cache(*ctx, unknown).error().message(), "profile not found");
  EXPECT_TRUE(history_of(*ctx).empty());
}

// Another process (velmoractl, a second window) adds a profile after this one read the
// list: measuring and purging find it, one by one and in the batch.
TEST_F(MaintenanceCommands, AProfileAnotherProcessAddedIsMeasuredAndPurged) {
  // A second context on the same home plays the other process. The fixture built ctx first, so
  // what `other` adds reaches ctx only through the stored list.
  std::unique_ptr<AppCtx> other = make_ctx(tmp);
  const fs::path dir = profiles_root() / "claude" / "later";
  make_example(dir);
  const Profile p = add_profile(*other, AppKind::Claude, "Later", dir);
  auto size = profile_data_size(*ctx, p.id);
  ASSERT_TRUE(size) << size.error().message();
  // make_example writes 13 MiB, of which 10 MiB is purgeable; other tests here rely on the same
  // split.
  EXPECT_EQ(size->purgeable, 10 * MiB);
  auto batch = purge_all_caches(*ctx);
  ASSERT_TRUE(batch) << batch.error().message();
  EXPECT_EQ(batch->purged, std::vector<std::string>{"Later"});
  EXPECT_EQ(batch->bytes_freed, 10 * MiB);
}

TEST_F(MaintenanceCommands, DataSizeOfAProfile) {
  const fs::path dir = profiles_root() / "claude" / "one";
  make_example(dir);
  Profile p = add_profile(*ctx, AppKind::Claude, "Work", dir);
  DataSize size = profile_data_size(*ctx, p.id).value();
  EXPECT_EQ(size.total, 13 * MiB);
  EXPECT_EQ(size.purgeable, 10 * MiB);
  EXPECT_TRUE(history_of(*ctx).empty());  // measuring records nothing
}

// In a console profile a purge takes only what the kind's program rebuilds by itself:
// Codex's copied daemon; a Claude Code profile has nothing to purge.
TEST_F(MaintenanceCommands, PurgeInConsoleProfilesTakesWhatTheToolRebuilds) {
  const fs::path codex = profiles_root() / "codex-cli" / "one";
  const fs::path claude = profiles_root() / "claude-cli" / "two";
  // One purgeable file next to the sign-in file, so the checks below show both what goes and what
  // must stay.
  make_file(codex / "codex-home" / "packages" / "app-server-daemon" / "codex", MiB);
  make_file(codex / "codex-home" / "auth.json", 10);
  make_file(claude / "claude-home" / "plugins" / "marketplaces" / "m.json", 10);
  make_file(claude / "claude-home" / ".credentials.json", 10);
  Profile c = add_profile(*ctx, AppKind::CodexCli, "Codex", codex);
  Profile k = add_profile(*ctx, AppKind::ClaudeCli, "Claude", claude);
  EXPECT_EQ(profile_data_size(*ctx, c.id).value().purgeable, MiB);
  EXPECT_EQ(profile_data_size(*ctx, k.id).value().purgeable, 0u);
  EXPECT_EQ(purge_profile_cache(*ctx, c.id).value().bytes_freed, MiB);
  // The whole packages folder goes, not just the daemon file inside it.
  EXPECT_FALSE(fs::exists(codex / "codex-home" / "packages"));
  EXPECT_TRUE(fs::exists(codex / "codex-home" / "auth.json"));
  EXPECT_EQ(purge_profile_cache(*ctx, k.id).value().bytes_freed, 0u);
  EXPECT_TRUE(fs::exists(claude / "claude-home" / "plugins" / "marketplaces" / "m.json"));

  // Puts 5 bytes back, since the single purge left the batch nothing to find. The Claude profile
  // frees 0 and so is not named in `purged`.
  make_file(codex / "codex-home" / "packages" / "x", 5);
  auto b_result = purge_all_caches(*ctx);
  ASSERT_TRUE(b_result) << b_result.error().message();
  const BatchPurgeResult& b = *b_result;
  EXPECT_EQ(b.bytes_freed, 5u);
  EXPECT_EQ(b.purged, std::vector<std::string>{"Codex"});
}

TEST_F(MaintenanceCommands, PurgeRecordsFreedSizeAlsoWhenZero) {
  const fs::path dir = profiles_root() / "claude" / "one";
  make_example(dir);
  Profile full = add_profile(*ctx, AppKind::Claude, "Work", dir);
  // This folder is never created; a purge of it must succeed with 0 bytes rather than fail.
  Profile gone = add_profile(*ctx, AppKind::Claude, "Gone", profiles_root() / "claude" / "deleted-by-hand");

  PurgeResult r = purge_profile_cache(*ctx, full.id).value();
  EXPECT_EQ(purge_result_to_json(r).dump(), R"({"bytesFreed":10485760,"profileName":"Work"})");
  PurgeResult z = purge_profile_cache(*ctx, gone.id).value();
  EXPECT_EQ(z.bytes_freed, 0u);

  auto h = history_of(*ctx);
  // Newest first: h[0] is the second purge (Gone), h[1] the first (Work).
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(history_entry_to_json(h[1]).at("kind"), "cachepurged");
  EXPECT_EQ(h[1].profile_name, "Work");
  EXPECT_EQ(h[1].message, "freed 10.0 MiB");
  EXPECT_EQ(h[0].profile_name, "Gone");
  EXPECT_EQ(h[0].message, "freed 0 B");
}

TEST_F(MaintenanceCommands, BatchSkipsARunningProfileWhichASinglePurgeStopsFirst) {
  const fs::path dir = profiles_root() / "claude" / "busy";
  make_example(dir);
  Profile p = add_profile(*ctx, AppKind::Claude, "Busy one", dir);
  TestEnv env;
  // The data directory in the arguments is what ties the process to the profile, so it must be the
  // same path the profile was added with.
  const auto pid = env.start(env.install_fake_app("claude"), {"--user-data-dir=" + dir.string()});
  // Without this wait the batch could run before the process is seen, and would purge the profile
  // instead of skipping it.
  ASSERT_TRUE(wait_until([&] { return running_data_dirs().contains(dir.string()); }));

  // The batch lists it instead of failing, and leaves it running.
  auto b_result = purge_all_caches(*ctx);
  ASSERT_TRUE(b_result) << b_result.error().message();
  const BatchPurgeResult& b = *b_result;
  EXPECT_EQ(b.skipped_running, std::vector<std::string>{"Busy one"});
  EXPECT_TRUE(fs::exists(dir / "Cache/Cache_Data/data_0"));
  EXPECT_TRUE(platform::process_alive(pid));

  // Unlike the batch, this call ends the process itself. The next check does not wait, so the
  // process must be gone by the time the call returns.
  auto r = purge_profile_cache(*ctx, p.id);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_FALSE(platform::process_alive(pid));
  // The full 10 MiB also shows that the batch took nothing from the running profile.
  EXPECT_EQ(r->bytes_freed, 10 * MiB);
  EXPECT_FALSE(fs::exists(dir / "Cache"));
}

TEST_F(MaintenanceCommands, BatchWithNoProfiles) {
  auto b_result = purge_all_caches(*ctx);
  ASSERT_TRUE(b_result) << b_result.error().message();
  const BatchPurgeResult& b = *b_result;
  EXPECT_EQ(batch_purge_result_to_json(b).dump(), R"({"bytesFreed":0,"purged":[],"skippedRunning":[]})");
  auto h = history_of(*ctx);
  // A batch records its entry even when there was nothing to go through, and with no profile name
  // because it belongs to none.
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, std::nullopt);
  EXPECT_EQ(h[0].message, "batch purged 0 profile(s), freed 0 B");
}

// Five profiles cover the outcomes: A and D free something, B and E free nothing and appear in
// neither list, and C cannot be listed. C's failure must not fail the batch or keep D from being
// purged.
TEST_F(MaintenanceCommands, BatchSortsProfilesAndRecordsOneEntry) {
  const fs::path root = profiles_root() / "claude";
  make_example(root / "a");
  make_file(root / "b" / "Preferences", 10);  // nothing purgeable
  make_file(root / "c", 10);                  // a file where a folder should be: listing fails
  make_file(root / "d" / "GPUCache" / "x", 2048);
  add_profile(*ctx, AppKind::Claude, "A", root / "a");
  add_profile(*ctx, AppKind::Claude, "B", root / "b");
  add_profile(*ctx, AppKind::Codex, "C", root / "c");
  add_profile(*ctx, AppKind::ClaudeCli, "D", root / "d");
  add_profile(*ctx, AppKind::Claude, "E", root / "missing");

  auto b_result = purge_all_caches(*ctx);
  ASSERT_TRUE(b_result) << b_result.error().message();
  const BatchPurgeResult& b = *b_result;
  // 10485760 + 2048 = 10487808 bytes, which the one-decimal display in the message still rounds to
  // 10.0 MiB.
  EXPECT_EQ(b.bytes_freed, 10 * MiB + 2048);
  EXPECT_EQ(b.purged, (std::vector<std::string>{"A", "D"}));
  // No process runs for C; the folder that cannot be listed is what puts it here.
  EXPECT_EQ(b.skipped_running, std::vector<std::string>{"C"});
  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, std::nullopt);
  EXPECT_EQ(h[0].message, "batch purged 2 profile(s), freed 10.0 MiB");
}

// The two silent cases come first, so that exactly one history entry and one event at the end
// prove they added none. No profile is added to the store: the function works from the name and
// folder it is given.
TEST_F(MaintenanceCommands, AutoPurgeReportsOnlyWhatItFreed) {
  FakeShell shell;
  const fs::path dir = profiles_root() / "claude" / "one";
  make_file(dir / "Local Storage/x", 100);

  // A steady clock, so a change of the system time cannot upset the measured delay.
  auto started = std::chrono::steady_clock::now();
  auto_purge_after_stop(*ctx, shell, "Work", dir);
  // The delay is spent even though this folder turns out to hold nothing purgeable.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kAutoPurgeDelay);  // waited for the processes to let go
  EXPECT_TRUE(history_of(*ctx).empty());
  EXPECT_TRUE(shell.events().empty());

  auto_purge_after_stop(*ctx, shell, "Work", tmp.root() / "missing");
  EXPECT_TRUE(history_of(*ctx).empty());
  EXPECT_TRUE(shell.events().empty());

  // 1536 / 1024 = 1.5, the figure in the message; the event carries the raw byte count.
  make_file(dir / "Cache/data", 1536);
  auto_purge_after_stop(*ctx, shell, "Work", dir);
  auto h = history_of(*ctx);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].profile_name, "Work");
  EXPECT_EQ(h[0].message, "auto-purged 1.5 KiB after stop");
  auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "cache-purged");
  EXPECT_EQ(events[0].second.dump(), "1536");  // a bare number
}

}  // namespace
}  // namespace velmora
