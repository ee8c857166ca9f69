/*
 * Turns a locale name into an interface language, with English as the fallback, and tests whether
 * stored preferences text already settles that choice.
 */
#include "model/system_language.h"

#include "base/ascii.h"
#include "base/json.h"
#include "platform/env.h"

namespace velmora {

Language language_of_locale(std::string_view locale) {
  // The language is what comes before the territory, code set or modifier.
  const auto end = locale.find_first_of("_-.@");
  // Without a separator `end` is npos, so "ja" is kept whole.
  const std::string_view lang = locale.substr(0, end);
  if (ascii_iequal(lang, "zh")) return Language::Zh;
  if (ascii_iequal(lang, "ja")) return Language::Ja;
  return Language::En;
}

Language system_language() { return language_of_locale(platform::user_locale_name().value_or("")); }

bool names_language(std::string_view preferences_text) {
  const json j = parse_json_or_discarded(preferences_text);
  if (j.is_discarded() || !j.is_object() || !j.contains("language")) return false;
  // The whole record must read: a valid language beside an unknown theme still gives false.
  return preferences_from_json(j).has_value();
}

}  // namespace velmora
