// The profile rules: name normalisation, what an import skips, and reordering.
#include "store/import_copy.h"
#include "store/profile_names.h"
#include "store/profile_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {
namespace {

TEST(StoreProfileNames, Normalisation) {
  struct Case {
    std::string_view raw;
    std::optional<std::string_view> normalised;  // nullopt: EmptyName
  };
  const Case cases[] = {
      {"Work", "Work"},
      {"  Work  ", "Work"},
      {"Wo\nrk", "Work"},
      {"Work\x7f", "Work"},
      {"A\xC2\x85"
       "B",
       "AB"},                                // U+0085 is a control character inside the name
      {"\xE3\x80\x80Work\xC2\xA0", "Work"},  // ideographic and no-break spaces are trimmed
      {"\tWork \x01", "Work "},              // controls go after trimming; no second trim
      {"Caf\xC3\xA9  \xE4\xBB\x95\xE4\xBA\x8B", "Caf\xC3\xA9  \xE4\xBB\x95\xE4\xBA\x8B"},
      {"  \t", std::nullopt},
      {"", std::nullopt},
      {"\x01\x02", std::nullopt},
      {"\xC2\x80\xC2\x9F", std::nullopt},
  };
  for (const auto& c : cases) {
    auto n = normalize_profile_name(c.raw);
    if (c.normalised) {
      ASSERT_TRUE(n) << c.raw;
      EXPECT_EQ(*n, *c.normalised);
    } else {
      ASSERT_FALSE(n) << c.raw;
      EXPECT_EQ(n.error().message(), "profile name cannot be empty");
    }
  }
}

TEST(StoreImportRules, SkipLists) {
  const std::pair<std::string_view, bool> cases[] = {
      {"Cache", true},
      {"cache", true},
      {"CODE CACHE", true},
      {"GPUCache", true},
      {"logs", true},
      {"LOGS", true},
      {"blob_storage", true},
      {"Crashpad/reports/x.dmp", true},
      {"SingletonLock", true},
      {"SingletonSocket", true},
      {"singletonLock", false},  // prefixes are case-sensitive
      {"lockfile", true},
      {"Lockfile.bak", true},
      {"LOCKFILE", false},
      {"Local Storage/leveldb/000003.log", false},
      {"Service Worker/CacheStorage/abc", true},
      {"Service Worker/cachestorage", true},
      {"Service Worker/ScriptCache/1", true},
      {"Service Worker/Database", false},
      {"Default/Cache/data_0", false},  // the name lists test the first component only
      {"Default/GPUCache", false},
      {"Default/Singleton", false},
      {"Caches", false},
      {"settings.json", false},
      // One row per listed name, so that dropping any of them from the list shows.
      {"Crashpad", true},
      {"DawnGraphiteCache", true},
      {"DawnWebGPUCache", true},
      {"GrShaderCache", true},
      {"ShaderCache", true},
      {"VideoDecodeStats", true},
      {"sentry", true},
      {"Sentry/session.json", true},
      {"Code Cache/js/index", true},
      {"Logs/main.log", true},
      {"Singleton", true},
      {"a/b/CacheStorage", true},
  };
  for (const auto& [rel, skipped] : cases) EXPECT_EQ(import_skips(rel), skipped) << rel;
}

Profile p(std::string_view id, AppKind kind, std::string name) {
  Profile out;
  out.id = *parse_uuid(id);
  out.app_kind = kind;
  out.name = std::move(name);
  return out;
}

TEST(StoreReorder, OrderingRule) {
  const auto c1 = "00000000-0000-4000-8000-000000000001", c2 = "00000000-0000-4000-8000-000000000002",
             c3 = "00000000-0000-4000-8000-000000000003", x1 = "00000000-0000-4000-8000-0000000000a1",
             x2 = "00000000-0000-4000-8000-0000000000a2", unknown = "00000000-0000-4000-8000-0000000000ff";
  const std::vector<Profile> list{p(x1, AppKind::Codex, "x1"), p(c1, AppKind::Claude, "c1"), p(x2, AppKind::Codex, "x2"),
                                  p(c2, AppKind::Claude, "c2"), p(c3, AppKind::Claude, "c3")};
  struct Case {
    std::vector<std::string_view> ids;
    std::vector<std::string_view> names;
  };
  const Case cases[] = {
      // Empty list: the kind keeps its order but moves before the other kinds.
      {{}, {"c1", "c2", "c3", "x1", "x2"}},
      {{c3, c1, c2}, {"c3", "c1", "c2", "x1", "x2"}},
      // Listed first, then the rest of the kind in list order.
      {{c2}, {"c2", "c1", "c3", "x1", "x2"}},
      // Other kinds' ids, unknown ids and repeats are ignored.
      {{x2, c3, unknown, c3, x1}, {"c3", "c1", "c2", "x1", "x2"}},
  };
  for (const auto& c : cases) {
    std::vector<Uuid> ids;
    for (auto id : c.ids) ids.push_back(*parse_uuid(id));
    // The views point into `result`, which must outlive them.
    const auto result = reordered(list, AppKind::Claude, ids);
    std::vector<std::string_view> names;
    for (const auto& prof : result) names.push_back(prof.name);
    EXPECT_EQ(names, c.names);
  }
  const auto result = reordered(list, AppKind::Codex, {*parse_uuid(x2)});
  std::vector<std::string_view> names;
  for (const auto& prof : result) names.push_back(prof.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"x2", "x1", "c1", "c2", "c3"}));
}

}  // namespace
}  // namespace velmora
