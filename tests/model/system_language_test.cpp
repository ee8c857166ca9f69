// The language of a first start: from the locale's language, and only while no choice is stored.
#include "model/system_language.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SystemLanguage, TakesTheLocalesLanguageAndEnglishForAnyOther) {
  struct Case {
    const char* locale;
    Language want;
  };
  const Case cases[] = {
      {"zh_CN.UTF-8", Language::Zh},
      {"zh_TW", Language::Zh},
      {"zh-Hant-TW", Language::Zh},
      {"ZH", Language::Zh},
      {"ja_JP.UTF-8", Language::Ja},
      {"ja-JP", Language::Ja},
      {"ja@euro", Language::Ja},
      {"en_US.UTF-8", Language::En},
      {"fr_FR.UTF-8", Language::En},
      {"C", Language::En},
      {"POSIX", Language::En},
      {"C.UTF-8", Language::En},
      {"", Language::En},
      {"jav_ID", Language::En},
      {"zha", Language::En},
  };
  for (const auto& c : cases) EXPECT_EQ(language_of_locale(c.locale), c.want) << c.locale;
}

TEST(SystemLanguage, OnlyAReadableRecordWithALanguageCountsAsAChoice) {
  struct Case {
    const char* text;
    bool names;
  };
  const Case cases[] = {
      {R"({"language": "ja"})", true},
      {R"({"theme": "dark", "language": "en", "firstRunCompleted": true})", true},
      {R"({"theme": "dark"})", false},                    // saved before any choice of language
      {R"({"theme": "Dark", "language": "ja"})", false},  // discarded as a whole when loaded
      {R"({"language": "fr"})", false},
      {R"(["language"])", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_language(c.text), c.names) << c.text;
}

}  // namespace
}  // namespace velmora
