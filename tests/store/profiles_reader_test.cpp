// The list reader streams profiles.json; it must answer exactly as reading the whole tree
// and then each element would, refusal texts included.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "store/owned_files.h"
#include "store/profiles_file.h"

namespace velmora {
namespace {

// The list as a whole tree, then profile by profile: the reader the streamed one replaced.
std::string read_as_tree(const std::string& text) {
  json doc;
  try {
    doc = parse_json(text);
  } catch (const json::exception& e) {
    return "error: " + json_error_text(e);
  }
  if (!doc.is_array()) return "error: " + json_invalid_type(doc, "a sequence");
  json out = json::array();
  std::unordered_set<std::string> ids;
  for (const auto& element : doc) {
    auto p = profile_from_json(element);
    if (!p) return "error: " + p.error().detail();
    if (!ids.insert(to_string(p->id)).second) return "error: duplicate profile id " + to_string(p->id);
    out.push_back(profile_to_json(*p));
  }
  return out.dump();
}

std::string read_streamed(const std::string& text) {
  auto read = parse_profiles_text(text);
  if (!read) return "error: " + read.error().detail();
  json out = json::array();
  for (const auto& p : *read) out.push_back(profile_to_json(p));
  return out.dump();
}

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kOtherId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string profile(const std::string& id, const std::string& extra = "") {
  return std::string(R"({"id":")") + id + R"(","appKind":"claude-cli","name":"Work","color":"blue","dataDir":"/h/p/)" + id +
         R"(","generatedAppPath":null,"createdAt":"2025-03-07T09:41:05.123Z","lastLaunchedAt":null)" + extra + "}";
}

TEST(ProfilesReader, StreamedAnswersAsTheWholeTreeDoes) {
  const std::string p = profile(kId);
  const std::string q = profile(kOtherId);
  const std::vector<std::string> texts = {
      "[]",
      " \n[ ]\n ",
      "[" + p + "," + q + "]",
      // Every optional member, text that needs escapes, and members the reader ignores.
      "[" + profile(kId, R"(,"sharedSetup":true,"startFolder":"/w/\u00e9t\u00e9 \ud83d\ude00","extra":{"deep":[[1,{"x":null}]]},"n":-5)") +
          "]",
      R"([{"id":")" + std::string(kId) +
          R"(","name":"Caf\u00e9 \"q\" \\ \t","color":"orange","dataDir":"/h/d","generatedAppPath":"/h/w.desktop","createdAt":"2025-03-07T09:41:05Z","lastLaunchedAt":"2025-03-08T00:00:00+01:00"}])",
      // A repeated member: the last one counts, as in the tree.
      "[" + profile(kId, R"(,"name":"Second")") + "]",
      "[" + p + "," + p + "]",
      // The first bad element is reported; a syntax error anywhere wins over it.
      "[" + p + R"(,{"id":5},{"name":1}])",
      R"([{"id":5}] x)",
      R"([{"id":5},)",
      "[" + p + ",[1,2],3]",
      "[" + p + ",7]",
      "[null]",
      R"([{"id":"not-a-uuid"}])",
      "[" + profile(kId, R"(,"sharedSetup":"yes")") + "]",
      "[" + profile(kId, R"(,"appKind":"nope")") + "]",
      R"([{"id":")" + std::string(kId) + R"(","name":"x","color":"blue","dataDir":"/a\u0001b","createdAt":"2025-03-07T09:41:05Z"}])",
      // Not a list at all.
      "{}",
      R"({"a":[1,2]})",
      R"("text")",
      "1.5",
      "-3",
      "true",
      "null",
      // What the parser refuses.
      "",
      "[1e999]",
      "[\"\xff\"]",
      "[" + p,
      std::string(129, '[') + std::string(129, ']'),
      "[" + std::string(128, '[') + std::string(128, ']') + "]",
  };
  for (const auto& text : texts) EXPECT_EQ(read_streamed(text), read_as_tree(text)) << text;
}

// The saved file is written profile by profile; its bytes must be the whole list's tree
// pretty-printed, whatever the profiles hold.
TEST(ProfilesWriter, FileTextIsThePrettyTreeOfTheList) {
  auto first = parse_profiles_text("[" + profile(kId) + "]");
  ASSERT_TRUE(first.has_value());
  Profile every = first->front();
  every.id = *parse_uuid(kOtherId);
  every.app_kind = AppKind::Codex;
  every.name = "Caf\u00e9 \"q\" \\ \n\t\x01\x1f\x7f \u0085 \u2028 \U0001F600 {[,]}";
  every.data_dir = "/h/d\u00e9";
  every.wrapper_path = "/h/w \u00fc.desktop";
  every.last_launched_at = every.created_at;
  every.shared_setup = true;
  every.start_folder = "/w/\u6587\u5b57";
  Profile third = first->front();
  third.id = *parse_uuid("16fd2706-8baf-433b-82eb-8c7fada847da");
  const std::vector<std::vector<Profile>> lists = {{}, {first->front()}, {every}, {first->front(), every, third}};
  for (const auto& list : lists) {
    json tree = json::array();
    for (const auto& p : list) tree.push_back(profile_to_json(p));
    EXPECT_EQ(profiles_file_text(list), to_pretty_json(tree)) << list.size();
    EXPECT_EQ(read_streamed(profiles_file_text(list)), tree.dump());
  }
}

}  // namespace
}  // namespace velmora
