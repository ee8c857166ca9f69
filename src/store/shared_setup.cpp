#include "store/shared_setup.h"

#include <algorithm>
#include <system_error>

#include "model/text_path.h"
#include "platform/files.h"

namespace velmora {
namespace {

bool chosen(const std::vector<std::string>& items, std::string_view item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A link of ours: it names the source's item exactly.
bool links_to(const fs::path& link, const fs::path& target) {
  const auto to = platform::link_target(link);
  // Compares the paths as text after folding "." and "..", so it also works when the target no
  // longer exists. "/s/./x" matches "/s/x"; a relative link text does not match an absolute
  // target.
  return to && to->lexically_normal() == target.lexically_normal();
}

// The MCP servers as one item: own copy while a server conflicts, linked once every shared
// server is in, not linked while some wait, missing when neither file has any.
SharedItemStatus mcp_item(const fs::path& source, const fs::path& home, bool merge) {
  SharedItemStatus s{std::string(kMcpServersItem), SharedItemState::MissingInSource, {}, {}};
  const auto files = mcp_files(source, home);
  auto servers = merge ? merge_shared_mcp(files) : mcp_status(files);
  if (!servers) {
    s.state = SharedItemState::Unlinkable;
    s.detail = servers.error().message();
    return s;
  }
  s.servers = std::move(*servers);
  std::size_t shared = 0, own = 0, conflict = 0, pending = 0;
  for (const auto& v : s.servers) {
    shared += v.state == McpServerState::Shared;
    own += v.state == McpServerState::Own;
    conflict += v.state == McpServerState::Conflict;
    pending += v.state == McpServerState::Pending;
  }
  if (conflict > 0)
    s.state = SharedItemState::OwnCopy;
  else if (pending > 0)
    s.state = SharedItemState::NotLinked;
  else if (shared > 0)
    s.state = SharedItemState::Linked;
  else
    s.state = own > 0 ? SharedItemState::OwnCopy : SharedItemState::MissingInSource;
  s.detail = std::to_string(shared) + " shared, " + std::to_string(own) + " own, " + std::to_string(conflict) + " in conflict";
  return s;
}

SharedItemStatus status_of(const fs::path& source, const fs::path& home, std::string_view item) {
  if (item == kMcpServersItem) return mcp_item(source, home, false);
  const fs::path at = home / std::string(item);
  const fs::path from = source / std::string(item);
  SharedItemStatus s{std::string(item), SharedItemState::MissingInSource, {}, {}};
  const bool in_source = platform::file_type(from) != platform::FileType::Missing;
  switch (platform::file_type(at)) {
    case platform::FileType::Missing:
      s.state = SharedItemState::MissingInSource;
      break;
    case platform::FileType::Symlink: {
      s.detail = path_text(platform::link_target(at).value_or(fs::path()));
      s.state = links_to(at, from) && in_source ? SharedItemState::Linked : SharedItemState::BrokenLink;
      return s;
    }
    default: {
      // The profile's folder (or one above the item) may itself lead to the source, a
      // claude-home linked to ~/.claude: then the item is the source's own, never the
      // profile's copy, and nothing may move it aside. Otherwise only an item the user's
      // setup has can take the place of the profile's own.
      std::error_code ec;
      const bool same = in_source && fs::equivalent(at, from, ec) && !ec;
      s.state = same ? SharedItemState::Linked : in_source ? SharedItemState::OwnCopy : SharedItemState::Absent;
      if (same) s.detail = path_text(from);
      return s;
    }
  }
  if (in_source) s.state = SharedItemState::NotLinked;
  return s;
}

}  // namespace

std::string_view wire_name(SharedItemState s) {
  switch (s) {
    case SharedItemState::Linked:
      return "linked";
    case SharedItemState::OwnCopy:
      return "own-copy";
    case SharedItemState::MissingInSource:
      return "missing-in-source";
    case SharedItemState::BrokenLink:
      return "broken-link";
    case SharedItemState::Unlinkable:
      return "unlinkable";
    case SharedItemState::NotLinked:
      return "not-linked";
    case SharedItemState::Absent:
      return "absent";
  }
  return "unknown";
}

// Only looks, changing nothing on disk; the result has one entry per item, in the given order.
std::vector<SharedItemStatus> shared_setup_status(const std::vector<std::string>& items, const fs::path& source, const fs::path& home) {
  std::vector<SharedItemStatus> out;
  for (const auto& item : items) out.push_back(status_of(source, home, item));
  return out;
}

std::vector<SharedItemStatus> refresh_shared_links(AppKind kind, const std::vector<std::string>& items, const fs::path& source,
                                                   const fs::path& home) {
  std::vector<SharedItemStatus> out;
  if (auto made = platform::create_private_directories(home); !made) {
    for (const auto& item : items) out.push_back({item, SharedItemState::Unlinkable, made.error().message(), {}});
    return out;
  }
  // An item taken off the list stops being shared: only our own link to it goes.
  for (auto item : facts(kind).shared_items) {
    const fs::path at = home / std::string(item);
    if (item == kMcpServersItem && !chosen(items, item)) (void)unshare_mcp(mcp_files(source, home));
    if (!chosen(items, item) && platform::file_type(at) == platform::FileType::Symlink && links_to(at, source / std::string(item)))
      (void)platform::remove_link(at);
  }
  for (const auto& item : items) {
    if (!shareable_item(kind, item)) continue;
    if (item == kMcpServersItem) {
      out.push_back(mcp_item(source, home, true));
      continue;
    }
    SharedItemStatus s = status_of(source, home, item);
    const fs::path at = home / std::string(item);
    const fs::path from = source / std::string(item);
    const bool in_source = platform::file_type(from) != platform::FileType::Missing;
    // A link of ours whose item came back, or a missing one: (re)linked. A link that points
    // elsewhere was made by someone else and is only reported.
    const bool ours_dangling = s.state == SharedItemState::BrokenLink && links_to(at, from);
    if (in_source && (s.state == SharedItemState::NotLinked || ours_dangling)) {
      if (ours_dangling) (void)platform::remove_link(at);
      auto made = platform::make_link(from, at);
      s = made ? status_of(source, home, item)
               : SharedItemStatus{std::string(item), SharedItemState::Unlinkable, made.error().message(), {}};
    }
    out.push_back(std::move(s));
  }
  return out;
}

Status remove_shared_links(AppKind kind, const fs::path& source, const fs::path& home) {
  Status first;
  for (auto item : facts(kind).shared_items) {
    if (item == kMcpServersItem) {
      (void)unshare_mcp(mcp_files(source, home));
      continue;
    }
    const fs::path at = home / std::string(item);
    if (platform::file_type(at) != platform::FileType::Symlink || !links_to(at, source / std::string(item))) continue;
    if (auto st = platform::remove_link(at); !st && first) first = fail(st.error().about(path_text(at)));
  }
  return first;
}

Result<fs::path> use_shared_item(AppKind kind, const std::vector<std::string>& items, const fs::path& source, const fs::path& home,
                                 std::string_view item, const fs::path& backup_dir) {
  if (!shareable_item(kind, item)) return fail(AppError::of<Err::NotASharedItem>(item, display_name(kind)));
  if (!chosen(items, item)) return fail(AppError::of<Err::SharedItemNotChosen>(item));
  // Servers are merged one by one: a profile's own server under a shared name stays its own
  // until the user removes it (claude mcp remove NAME), and the next refresh merges the shared one.
  if (item == kMcpServersItem) return fail(AppError::of<Err::McpServersOwn>());
  const SharedItemStatus s = status_of(source, home, item);
  if (s.state == SharedItemState::Absent) return fail(AppError::of<Err::SharedSourceMissing>(path_text(source / std::string(item))));
  if (s.state != SharedItemState::OwnCopy) return fail(AppError::of<Err::NoOwnCopy>(item));
  if (auto made = platform::create_private_directories(backup_dir); !made) return fail(made.error().about(path_text(backup_dir)));
  const fs::path aside = backup_dir / std::string(item);
  if (auto moved = platform::move_no_replace(home / std::string(item), aside); !moved) return fail(moved.error().about(path_text(aside)));
  auto after = refresh_shared_links(kind, items, source, home);
  for (const auto& a : after)
    if (a.item == item && a.state != SharedItemState::Linked)
      return fail(AppError::of<Err::SharedItemNotLinked>(item, path_text(aside), a.detail));
  return aside;
}

}  // namespace velmora
