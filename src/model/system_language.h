#pragma once
// The language a first start speaks: the system's, until the user has chosen one.
#include <string_view>

#include "model/preferences.h"

namespace velmora {

// "ja_JP.UTF-8", "zh-TW", "ja" -> that language; any other (C, POSIX, fr_FR, empty) -> English.
[[nodiscard]] Language language_of_locale(std::string_view locale);
// The user's interface language as the platform reports it (Linux: LC_ALL, LC_MESSAGES,
// then LANG; Windows: the user's UI language).
[[nodiscard]] Language system_language();
// Whether the text of preferences.json stands as a stored record that names a language: a
// file that cannot be read as preferences counts as no choice, as it does at load.
[[nodiscard]] bool names_language(std::string_view preferences_text);

}  // namespace velmora
