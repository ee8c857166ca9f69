#pragma once
// Which items of a console tool's own setup its profiles share: the kind's list, narrowed by
// the user's choice in the preferences. Credentials and state can never be named.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json_fwd.h"
#include "model/kinds.h"

namespace velmora {

// The user's choice per kind; a kind not in the map shares its whole list.
using SharedItemChoice = std::map<AppKind, std::vector<std::string>>;

// Names a kind may share: in its list, never one of its private items.
[[nodiscard]] bool shareable_item(AppKind kind, std::string_view item);
// What a kind's profiles share under `choice`, in the kind's order.
[[nodiscard]] std::vector<std::string> chosen_shared_items(const SharedItemChoice& choice, AppKind kind);

// {"claude-cli": ["CLAUDE.md", ...]}; an unknown kind, a kind without a shared setup or an
// item that is not shareable fails with the reason (a repeated item is kept once).
[[nodiscard]] json shared_item_choice_to_json(const SharedItemChoice& choice);
[[nodiscard]] Result<SharedItemChoice> shared_item_choice_from_json(const json& j);

}  // namespace velmora
