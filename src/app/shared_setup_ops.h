#pragma once
// The shared setup switch of a console tool's profile, its status per item, and the move
// of an own copy aside so the shared item takes its place.
#include <vector>

#include "app/app_ctx.h"
#include "store/shared_setup.h"

namespace velmora {

[[nodiscard]] json shared_item_status_to_json(const SharedItemStatus& s);

// On: links are made now and refreshed before every launch and run. Off: Velmora's links go.
[[nodiscard]] Result<Profile> set_shared_setup(AppCtx& ctx, const Uuid& id, bool enabled);
// With the switch on the links are refreshed first, so the status is what a launch sees.
[[nodiscard]] Result<std::vector<SharedItemStatus>> shared_setup_of(AppCtx& ctx, const Uuid& id);
// The own copy goes to "<backups>/<kind>/<id>-own-copies/<item>[-N]"; the backup's path.
[[nodiscard]] Result<std::string> use_shared_copy(AppCtx& ctx, const Uuid& id, std::string_view item);
// Before a launch or run of `profile` (a snapshot of the list): refreshes its links when the
// switch is on; a broken link is reported on stderr, never silently.
void refresh_shared_setup(AppCtx& ctx, const ProfileStore& snapshot, const Profile& profile);

}  // namespace velmora
