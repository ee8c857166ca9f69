/*
 * Decides which setup items the profiles of a kind share and converts the user's choice to and
 * from JSON. shareable_item is the one gate: the JSON reader refuses a name that fails it, and
 * chosen_shared_items applies it again to the kind's own list.
 */
#include "model/shared_items.h"

#include <algorithm>

#include "base/json.h"
#include "model/json_reader.h"

namespace velmora {
namespace {

bool listed(std::span<const std::string_view> list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool shareable_item(AppKind kind, std::string_view item) {
  return listed(facts(kind).shared_items, item) && !listed(facts(kind).private_items, item);
}

std::vector<std::string> chosen_shared_items(const SharedItemChoice& choice, AppKind kind) {
  std::vector<std::string> out;
  const auto it = choice.find(kind);
  // Walking the kind's list, not the choice, fixes the order and ignores chosen names outside it.
  // With a shareable list of a, b, c, a choice of c, a gives a, c; an empty choice gives nothing,
  // and no entry for the kind gives all three.
  for (auto item : facts(kind).shared_items) {
    if (!shareable_item(kind, item)) continue;
    if (it == choice.end() || std::find(it->second.begin(), it->second.end(), item) != it->second.end()) out.emplace_back(item);
  }
  return out;
}

json shared_item_choice_to_json(const SharedItemChoice& choice) {
  json j = json::object();
  for (const auto& [kind, items] : choice) j[std::string(wire_name(kind))] = items;
  return j;
}

Result<SharedItemChoice> shared_item_choice_from_json(const json& j) {
  auto bad = [](std::string reason) { return fail(AppError::serialization(std::move(reason))); };
  if (!j.is_object()) return bad(json_invalid_type(j, "a map of kinds to item lists"));
  SharedItemChoice choice;
  for (const auto& [key, value] : j.items()) {
    auto kind = parse_app_kind(key);
    if (!kind) return bad(app_kind_unknown_variant(key));
    if (facts(*kind).shared_items.empty()) return bad(std::string(display_name(*kind)) + " has no shared setup");
    if (!value.is_array()) return bad(json_invalid_type(value, "a list of item names"));
    std::vector<std::string> items;
    for (const auto& v : value) {
      if (!v.is_string()) return bad(json_invalid_type(v, "an item name"));
      const auto& name = v.get_ref<const std::string&>();
      if (!shareable_item(*kind, name))
        return bad("\"" + name + "\" is not one of " + std::string(display_name(*kind)) + "'s shared items");
      if (std::find(items.begin(), items.end(), name) == items.end()) items.push_back(name);
    }
    // An empty array is stored too, since it means sharing nothing, while a missing key means the
    // whole list.
    choice[*kind] = std::move(items);
  }
  return choice;
}

}  // namespace velmora
