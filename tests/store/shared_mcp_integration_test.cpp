// MCP servers shared into a Claude Code profile's own account file: merged one by one, the
// profile's own servers kept (also under a shared name), every other member left as it was,
// a merged server following its source or going with it, and the sharing taken back.
#include "store/shared_mcp.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

using namespace velmora::testing;

json read_json(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}
void write_json(const fs::path& p, const json& j) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << j.dump(2);
}
std::map<std::string, std::string> by_name(const std::vector<McpServerStatus>& v) {
  std::map<std::string, std::string> out;
  for (const auto& s : v) out[s.name] = std::string(wire_name(s.state));
  return out;
}

class SharedMcp : public ::testing::Test {
 protected:
  TempHome tmp_;
  McpFiles files_ = mcp_files(tmp_.home() / ".claude", tmp_.root() / "profile/claude-home");
  const json github_ = json::parse(R"({"type":"stdio","command":"npx","args":["-y","gh-mcp"],"env":{}})");
  const json db_ = json::parse(R"({"type":"stdio","command":"db-mcp"})");

  void SetUp() override {
    write_json(files_.source,
               json{{"numStartups", 40}, {"mcpServers", {{"github", github_}, {"db", db_}}}, {"oauthAccount", {{"emailAddress", "me@x"}}}});
    write_json(files_.profile,
               json::parse(R"({"numStartups":2,"oauthAccount":{"emailAddress":"work@x"},"projects":{"/w":{"allowedTools":[]}},
        "mcpServers":{"db":{"type":"http","url":"http://127.0.0.1:9"},"local":{"type":"stdio","command":"mine"}}})"));
  }
};

TEST_F(SharedMcp, MergesTheSharedServersAndKeepsTheProfilesOwn) {
  EXPECT_EQ(by_name(*mcp_status(files_)),
            (std::map<std::string, std::string>{{"db", "conflict"}, {"github", "pending"}, {"local", "own"}}));
  auto merged = merge_shared_mcp(files_);
  ASSERT_TRUE(merged) << merged.error().message();
  EXPECT_EQ(by_name(*merged), (std::map<std::string, std::string>{{"db", "conflict"}, {"github", "shared"}, {"local", "own"}}));

  const json profile = read_json(files_.profile);
  EXPECT_EQ(profile["mcpServers"]["github"], github_);
  EXPECT_EQ(profile["mcpServers"]["db"]["type"], "http");  // the profile's own, under the shared name
  EXPECT_EQ(profile["numStartups"], 2);
  EXPECT_EQ(profile["oauthAccount"]["emailAddress"], "work@x");  // the login state is the profile's
  EXPECT_TRUE(profile["projects"].contains("/w"));
  // Written as the CLI writes it: the same members in the same order, two-space indent.
  std::vector<std::string> keys;
  for (const auto& [k, v] : profile.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"numStartups", "oauthAccount", "projects", "mcpServers"}));
  std::ifstream in(files_.profile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\n  \"numStartups\": 2"), std::string::npos) << text;
  EXPECT_EQ(by_name(*merge_shared_mcp(files_)), by_name(*merged));  // again: nothing changes
}

TEST_F(SharedMcp, AMergedServerFollowsItsSourceUnlessTheProfileChangedIt) {
  ASSERT_TRUE(merge_shared_mcp(files_));
  json source = read_json(files_.source);
  source["mcpServers"]["github"]["args"] = json::array({"-y", "gh-mcp@2"});
  source["mcpServers"]["search"] = json{{"type", "stdio"}, {"command", "s"}};
  write_json(files_.source, source);
  ASSERT_TRUE(merge_shared_mcp(files_));
  EXPECT_EQ(read_json(files_.profile)["mcpServers"]["github"]["args"][1], "gh-mcp@2");
  EXPECT_TRUE(read_json(files_.profile)["mcpServers"].contains("search"));

  // The user edits the merged "search" in the profile; then the source drops both.
  json profile = read_json(files_.profile);
  profile["mcpServers"]["search"]["command"] = "my-search";
  write_json(files_.profile, profile);
  source["mcpServers"].erase("github");
  source["mcpServers"].erase("search");
  write_json(files_.source, source);
  auto states = merge_shared_mcp(files_);
  ASSERT_TRUE(states);
  const json after = read_json(files_.profile)["mcpServers"];
  EXPECT_FALSE(after.contains("github"));              // merged and unchanged: goes with its source
  EXPECT_EQ(after["search"]["command"], "my-search");  // changed by the user: theirs now
  EXPECT_EQ(by_name(*states).at("search"), "own");
}

TEST_F(SharedMcp, TurningTheSharingOffTakesBackOnlyWhatItMerged) {
  ASSERT_TRUE(merge_shared_mcp(files_));
  ASSERT_TRUE(unshare_mcp(files_));
  const json servers = read_json(files_.profile)["mcpServers"];
  EXPECT_FALSE(servers.contains("github"));
  EXPECT_EQ(servers["db"]["type"], "http");
  EXPECT_TRUE(servers.contains("local"));
  EXPECT_FALSE(fs::exists(files_.marker));
  EXPECT_TRUE(unshare_mcp(files_));  // nothing merged: nothing to do
}

TEST_F(SharedMcp, ADamagedFileIsNeverOverwritten) {
  std::ofstream(files_.profile) << "{\"numStartups\": 2, \"mcpServers\": {";  // torn by a crash
  auto merged = merge_shared_mcp(files_);
  ASSERT_FALSE(merged);
  EXPECT_NE(merged.error().message().find("is not a JSON object"), std::string::npos);
  std::ifstream in(files_.profile);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{\"numStartups\": 2, \"mcpServers\": {");
  // No source account file: nothing to share, the profile's own servers listed as they are.
  fs::remove(files_.source);
  write_json(files_.profile, json{{"mcpServers", {{"local", {{"command", "mine"}}}}}});
  EXPECT_EQ(by_name(*merge_shared_mcp(files_)), (std::map<std::string, std::string>{{"local", "own"}}));
}

}  // namespace
}  // namespace velmora
