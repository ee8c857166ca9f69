#pragma once
// Semantic versions (major.minor.patch, pre-release, build) as release records carry them.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace velmora::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, e.g. {"beta", "2"}
  std::string build;             // build metadata; never affects ordering

  // Strict semantic-version syntax; a leading "v" or "V" and surrounding blanks are tolerated.
  [[nodiscard]] static Result<SemVer> parse(std::string_view text);
  // Canonical text without the "v": "1.2.0-beta.2+abc".
  [[nodiscard]] std::string to_string() const;

  // Precedence: core numbers, then a release above its pre-releases, then identifier by
  // identifier (numeric ones numerically and below alphanumeric ones, more identifiers win).
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace velmora::updater
