// The page keeps its own list of commands and its own facts per kind (it needs them before
// the first reply). ui/src/lib/backend-facts.json is what the back-end says about both; the
// page's tests compare their copies with it, and this test keeps it equal to the command
// table and to list_supported_apps. After a change to either, refresh it with
//   VELMORA_WRITE_PAGE_FACTS=1 build/tests/velmora_unit_tests --gtest_filter='PageFacts.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands.h"
#include "catalog/catalog.h"

namespace velmora {
namespace {

const char* const kFactsFile = VELMORA_SOURCE_DIR "/ui/src/lib/backend-facts.json";

std::string_view lane(RunsOn r) {
  switch (r) {
    case RunsOn::Inline: return "inline";
    case RunsOn::Pool: return "pool";
    case RunsOn::Ordered: return "ordered";
  }
  return "?";
}

json backend_facts() {
  json commands = json::array();
  for (const auto& e : command_table()) commands.push_back({{"name", e.name}, {"runsOn", lane(e.runs_on)}});
  // The descriptors without what depends on the machine (folders) or the platform.
  json kinds = json::array();
  const ProfileStore store = resolve_storage_roots("/h", "/h/.config", "/h/launchers");
  for (const json& d : app_descriptors_json(store)) {
    json k = json::object();
    for (const char* key : {"kind", "flavor", "displayName", "officialName", "downloadUrl", "installCommand"}) k[key] = d.at(key);
    kinds.push_back(std::move(k));
  }
  return {{"commands", std::move(commands)}, {"kinds", std::move(kinds)}};
}

TEST(PageFacts, FileMatchesTheCommandTableAndTheCatalogue) {
  const std::string expected = backend_facts().dump(2) + "\n";
  if (const char* w = std::getenv("VELMORA_WRITE_PAGE_FACTS"); w != nullptr && std::string(w) == "1") {
    std::ofstream(kFactsFile, std::ios::binary) << expected;
  }
  std::ifstream in(kFactsFile, std::ios::binary);
  ASSERT_TRUE(in) << kFactsFile << " is missing";
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected) << kFactsFile
                                  << " is out of date; refresh it with VELMORA_WRITE_PAGE_FACTS=1 "
                                     "build/tests/velmora_unit_tests --gtest_filter='PageFacts.*'";
}

}  // namespace
}  // namespace velmora
