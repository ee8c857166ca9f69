#pragma once
// The preferences file of a first save, byte for byte; the member order is the record's own.
#include <string_view>

namespace velmora::testing {

inline constexpr std::string_view kDefaultPreferencesFile =
    "{\n"
    "  \"theme\": \"system\",\n"
    "  \"autoGenerateWrappers\": true,\n"
    "  \"language\": \"zh\",\n"
    "  \"firstRunCompleted\": false,\n"
    "  \"globalShortcutsEnabled\": true,\n"
    "  \"lastLaunchedProfileId\": null,\n"
    "  \"autoPurgeCacheOnStop\": false,\n"
    "  \"profileCommandsEnabled\": false,\n"
    "  \"startAtLogin\": false\n"
    "}";

}  // namespace velmora::testing
