#pragma once
// Member order on the wire is part of the contract, so every JSON value is ordered.
#include <nlohmann/json.hpp>

namespace velmora {
using json = nlohmann::ordered_json;
}
