#pragma once
// The shared setup of a console tool's profiles: items of the user's own setup (the kind's
// default folder, ~/.claude or ~/.codex) linked into a profile's folder, so instructions,
// settings and commands apply to every account while each login stays its own. Only links
// are made or removed here; an own copy is moved aside only when asked.
#include <string>
#include <vector>

#include "model/profile.h"
#include "model/shared_items.h"
#include "store/shared_mcp.h"

namespace velmora {

enum class SharedItemState : std::uint8_t {
  Linked,           // a link to the source's item, which exists
  OwnCopy,          // the profile has its own file or folder of that name
  MissingInSource,  // nothing to share: the source has no such item
  BrokenLink,       // a link whose target is gone, or that points elsewhere
  Unlinkable,       // the system refused the link (detail says why)
  NotLinked,        // the source has it, the profile has nothing of that name yet
  Absent,           // the user's setup has no such item; the profile has its own (the tool
                    // may make one itself, as Claude Code makes plugins/): nothing to share
};
[[nodiscard]] std::string_view wire_name(SharedItemState s);  // "linked", "own-copy", ...

struct SharedItemStatus {
  std::string item;
  SharedItemState state = SharedItemState::MissingInSource;
  std::string detail;                    // the link's target, or the reason
  std::vector<McpServerStatus> servers;  // "MCP servers" only: each server's state
};

// `items` is what the user chose to share (chosen_shared_items); every name in it is shareable.

// What each chosen item is in `home` (the folder the profile's variable names).
[[nodiscard]] std::vector<SharedItemStatus> shared_setup_status(const std::vector<std::string>& items, const fs::path& source,
                                                                const fs::path& home);
// Links each chosen item the source has and the profile lacks; an own copy is left alone, a
// broken link is reported (and replaced once the source has the item again). Links of ours to
// items of the kind no longer chosen go. The state after.
[[nodiscard]] std::vector<SharedItemStatus> refresh_shared_links(AppKind kind, const std::vector<std::string>& items,
                                                                 const fs::path& source, const fs::path& home);
// Removes the links into `source` (the switch turned off); own copies stay, and so does a
// link that points anywhere else. Fails naming the first link that could not be removed
// (the others are still tried).
[[nodiscard]] Status remove_shared_links(AppKind kind, const fs::path& source, const fs::path& home);
// Moves the profile's own copy of `item` into `backup_dir` (never replacing anything) and
// links the shared one in its place. The backup's path.
[[nodiscard]] Result<fs::path> use_shared_item(AppKind kind, const std::vector<std::string>& items, const fs::path& source,
                                               const fs::path& home, std::string_view item, const fs::path& backup_dir);

}  // namespace velmora
