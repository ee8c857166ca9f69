// Which profile a folder picks: the nearest bound ancestor, else the kind's default.
#include "model/bindings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/profile_fixtures.h"

namespace velmora {
namespace {

using testing::make_profile;

TEST(FolderBindings, NearestBoundAncestorThenTheDefault) {
  const std::vector<Profile> profiles{make_profile(AppKind::ClaudeCli, "Work"), make_profile(AppKind::ClaudeCli, "Personal"),
                                      make_profile(AppKind::CodexCli, "Acme"), make_profile(AppKind::ClaudeCli, "Client")};
  const Profile gone = make_profile(AppKind::ClaudeCli, "Gone");
  Bindings b;
  bind_folder(b, "/home/u/work", profiles[0]);
  bind_folder(b, "/home/u/work", profiles[2]);
  bind_folder(b, "/home/u/work/client", profiles[3]);
  bind_folder(b, "/home/u/old", gone);  // its profile was deleted by hand
  set_default(b, AppKind::ClaudeCli, profiles[1].id);

  struct Case {
    std::string folder;
    std::optional<AppKind> kind;
    std::optional<std::string> name;  // nullopt: an error
    std::string reason;
  };
  const std::vector<Case> cases{
      {"/home/u/work", AppKind::ClaudeCli, "Work", "bound at ~/work"},
      {"/home/u/work/src/deep/", AppKind::ClaudeCli, "Work", "bound at ~/work"},
      {"/home/u/work/client/x", AppKind::ClaudeCli, "Client", "bound at ~/work/client"},  // the nearest wins
      {"/home/u/work/client/x", AppKind::CodexCli, "Acme", "bound at ~/work"},            // per kind
      {"/home/u/workshop", AppKind::ClaudeCli, "Personal", "default for claude-cli"},     // a prefix is not a parent
      {"/home/u/old/x", AppKind::ClaudeCli, "Personal", "default for claude-cli"},        // gone profiles are passed over
      {"/srv", AppKind::CodexCli, std::nullopt, ""},                                      // nothing for codex-cli
      {"/home/u/work/client", std::nullopt, "Client", "bound at ~/work/client"},
      {"/home/u/work", std::nullopt, std::nullopt, ""},              // two kinds bound there
      {"/srv", std::nullopt, "Personal", "default for claude-cli"},  // the only default
  };
  for (const auto& c : cases) {
    auto chosen = choose_profile(b, profiles, c.folder, c.kind, "/home/u");
    if (!c.name) {
      EXPECT_FALSE(chosen) << c.folder;
      continue;
    }
    ASSERT_TRUE(chosen) << c.folder << ": " << chosen.error().message();
    EXPECT_EQ(chosen->profile.name, *c.name) << c.folder;
    EXPECT_EQ(chosen->reason, c.reason) << c.folder;
  }
  // The errors say what could be meant.
  const std::string none = choose_profile(b, profiles, "/srv", AppKind::CodexCli, "/home/u").error().message();
  EXPECT_NE(none.find("codex-cli/Acme"), std::string::npos) << none;
  const std::string two = choose_profile(b, profiles, "/home/u/work", std::nullopt, "/home/u").error().message();
  EXPECT_NE(two.find("velmoractl run codex-cli"), std::string::npos) << two;

  // A deleted profile takes its bindings and default with it.
  EXPECT_TRUE(forget_profile(b, profiles[1].id));
  EXPECT_FALSE(choose_profile(b, profiles, "/srv", AppKind::ClaudeCli, "/home/u"));
  EXPECT_FALSE(forget_profile(b, profiles[1].id));
}

TEST(FolderBindings, FileFormatRoundTripsAndBadInputIsAnError) {
  Bindings b;
  const Profile work = make_profile(AppKind::ClaudeCli, "Work");
  bind_folder(b, "/p", work);
  bind_folder(b, "/p", work);  // one binding per folder and kind
  set_default(b, AppKind::CodexCli, work.id);
  ASSERT_EQ(b.folders.size(), 1U);
  auto back = bindings_from_json(bindings_to_json(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, b);
  for (const char* bad : {R"([])", R"({"folders": [{"folder": "/p", "appKind": "nope", "profileId": "x"}]})",
                          R"({"folders": [{"appKind": "claude-cli"}]})", R"({"defaults": {"claude-cli": 3}})"}) {
    EXPECT_FALSE(bindings_from_json(json::parse(bad))) << bad;
  }
  EXPECT_TRUE(bindings_from_json(json::parse(R"({"later": 1})")));  // unknown keys are ignored

  // A hand-edited file that repeats a folder and kind: the later row wins, in the first
  // one's place; the same folder for another kind is a binding of its own.
  const Profile other = make_profile(AppKind::ClaudeCli, "Other");
  const Profile codex = make_profile(AppKind::CodexCli, "Codex");
  json repeated = json::parse(R"({"folders": []})");
  for (const auto& [folder, p] : {std::pair{"/p", &work}, {"/q", &work}, {"/p", &codex}, {"/p", &other}}) {
    json row = json::object();
    row["folder"] = folder;
    row["appKind"] = wire_name(p->app_kind);
    row["profileId"] = to_string(p->id);
    repeated["folders"].push_back(std::move(row));
  }
  auto read = bindings_from_json(repeated);
  ASSERT_TRUE(read);
  const std::vector<FolderBinding> expected{
      {"/p", AppKind::ClaudeCli, other.id}, {"/q", AppKind::ClaudeCli, work.id}, {"/p", AppKind::CodexCli, codex.id}};
  EXPECT_EQ(read->folders, expected);
  EXPECT_EQ(unbind_folder(b, "/p"), 1U);
  EXPECT_EQ(unbind_folder(b, "/p"), 0U);
}

}  // namespace
}  // namespace velmora
