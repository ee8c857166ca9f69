#pragma once
// The declaration of `json` alone, for headers that only name it in declarations; the
// files that build or read values include base/json.h.
#include <nlohmann/json_fwd.hpp>

namespace velmora {
using json = nlohmann::ordered_json;
}
