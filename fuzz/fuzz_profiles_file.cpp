// profiles.json as read from disk: any bytes must give a list or a clear error, and a
// list that was read writes back to a file that reads as the same list.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "store/owned_files.h"
#include "store/profiles_file.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = fuzz::private_dir("profiles");
  const fs::path file = dir / "profiles.json";
  fuzz::write_bytes(file, data, size);
  auto loaded = load_profiles(file);
  if (!loaded) {
    if (loaded.error().message().empty()) std::abort();  // every refusal says why
    return 0;
  }
  json out = json::array();
  for (const auto& p : *loaded) out.push_back(profile_to_json(p));
  const fs::path again = dir / "again.json";
  if (!write_json_atomically(again, out)) std::abort();
  auto reread = load_profiles(again);
  json back = json::array();
  if (reread)
    for (const auto& p : *reread) back.push_back(profile_to_json(p));
  if (!reread || back != out) fuzz::fail("profiles written back do not read as the same list", out.dump());
  return 0;
}
