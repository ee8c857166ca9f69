/*
 * Decides from path text why a data folder is too broad to use and whether a folder may be
 * deleted, and checks both answers against tables. Each table mixes plain paths with ones holding
 * dot segments or a trailing slash, since the answer must follow the folder a path leads to. The
 * first test asks a free function and a guard object the same questions, and the two must agree.
 */
#include "model/path_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

TEST(PathGuard, BroadDataDirsAreNamedWithTheirReason) {
  // No reason means the folder is accepted. "/nonexistent-home/u/x/.." resolves to the home folder
  // itself, while "/nonexistent-home/u/.." resolves one step higher and so holds it.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", "it is not an absolute path"},
      {"relative/x", "it is not an absolute path"},
      {"/", "it is the root folder"},
      {"/.", "it is the root folder"},
      {"/nonexistent-home/..", "it is the root folder"},
      {"/nonexistent-home/u", "it is the home folder"},
      {"/nonexistent-home/u/", "it is the home folder"},
      {"/nonexistent-home/u/x/..", "it is the home folder"},
      {"/nonexistent-home/./u/.", "it is the home folder"},
      {"/nonexistent-home", "it holds the home folder"},
      {"/nonexistent-home/u/..", "it holds the home folder"},
      {"/nonexistent-home/u/.config/Velmora/Profiles/claude/id", std::nullopt},
      {"/nonexistent-home/uv", std::nullopt},  // a sibling that merely starts with the same text
      {"/nonexistent-home/u/Documents", std::nullopt},
      {"/srv/data", std::nullopt},
  };
  // Plain paths are compared as text, the others as paths: both must agree, whatever form
  // the home folder comes in.
  for (const char* home : {"/nonexistent-home/u", "/nonexistent-home//u/"}) {
    // One guard answers the whole table, so no answer may depend on the folders asked about before
    // it.
    const DataDirGuard guard(home);
    for (const auto& [dir, reason] : cases) {
      EXPECT_EQ(unsafe_data_dir_reason(dir, home), reason) << dir << " against " << home;
      EXPECT_EQ(guard.reason(dir), reason) << dir << " against " << home;
    }
  }
}

TEST(PathGuard, OnlyFoldersInsideAKindFolderMayBeDeleted) {
  const fs::path root = "/nonexistent-home/u/.config/Velmora/Profiles";
  const std::string r = root.string();
  // The second text is the normal form handed back, or none for a refusal. "/codex/id/../other"
  // still ends below the kind folder and is allowed as "/codex/other", but "/claude/id/.." ends at
  // the kind folder itself and is refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {r + "/claude/id", r + "/claude/id"},
      {r + "/claude-cli/id/", r + "/claude-cli/id"},
      {r + "/codex/id/../other", r + "/codex/other"},
      {r + "/codex-cli/a/b", r + "/codex-cli/a/b"},
      {r + "/claude", std::nullopt},
      {r + "/claude/.", std::nullopt},
      {r + "/claude/id/..", std::nullopt},
      {r + "/claude/../../..", std::nullopt},
      {r + "/claude-desktop/id", std::nullopt},  // not a kind folder
      {r, std::nullopt},
      {"/.", std::nullopt},
      {"/", std::nullopt},
      {"claude/id", std::nullopt},
  };
  for (const auto& [dir, allowed] : cases) {
    const auto checked = deletable_data_dir(dir, root);
    if (allowed) {
      ASSERT_TRUE(checked.has_value()) << dir << ": " << checked.error().message();
      EXPECT_EQ(checked->string(), *allowed);
    } else {
      ASSERT_FALSE(checked.has_value()) << dir;
      // The refusal quotes the folder as the caller wrote it, dot segments included, not its
      // normal form.
      EXPECT_EQ(checked.error().message(),
                "refusing to delete in '" + dir + "': Velmora deletes profile data only inside the kind folders of '" + r + "'");
    }
  }
}

}  // namespace
}  // namespace velmora
