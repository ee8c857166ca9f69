// preferences.json as read from disk: any bytes give settings or an error (the start-up then
// uses the defaults), and the settings write back to a file that reads as the same settings.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/json.h"
#include "fuzz_support.h"
#include "store/preferences_file.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = fuzz::private_dir("preferences");
  const fs::path file = dir / "preferences.json";
  fuzz::write_bytes(file, data, size);
  const Preferences prefs = read_preferences(file).value_or(std::nullopt).value_or(Preferences{});
  // The argument of update_preferences goes through the same reader.
  if (json doc = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false); !doc.is_discarded()) {
    (void)preferences_from_json(doc);
  }
  const fs::path again = dir / "again.json";
  if (!save_preferences(again, prefs)) std::abort();
  if (read_preferences(again).value_or(std::nullopt) != prefs)
    fuzz::fail("preferences written back do not read the same", preferences_to_json(prefs).dump());
  return 0;
}
