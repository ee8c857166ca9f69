#pragma once
// Reading a tray menu back in tests.
#include <string>
#include <vector>

#include "app/tray_model.h"

namespace velmora::testing {

// The item texts of the recent-profiles submenu, in order; none without one.
inline std::vector<std::string> recent_names(const TrayMenu& m) {
  for (const auto& i : m) {
    if (i.type == TrayMenuItem::Type::Submenu) {
      std::vector<std::string> names;
      for (const auto& c : i.children) names.push_back(c.text);
      return names;
    }
  }
  return {};
}

}  // namespace velmora::testing
